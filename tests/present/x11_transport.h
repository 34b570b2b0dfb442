#pragma once

#include "x11_window_presenter.h"

namespace corvalen {

// How the X11 presenter's tests send pixels: by shared memory, or by
// put-image requests whole or cut small.
enum class Transport { Shared, Unshared, UnsharedSmallRequests };

inline const char* nameOf(Transport transport)
{
    switch (transport) {
    case Transport::Shared: return "shared memory";
    case Transport::Unshared: return "put-image";
    case Transport::UnsharedSmallRequests: return "put-image cut small";
    }
    return "";
}

inline X11WindowPresenter::Options optionsFor(Transport transport)
{
    X11WindowPresenter::Options options;
    options.sharedMemory = transport == Transport::Shared;
    // 100 pixels a request: every rectangle wider than that is cut both ways.
    if (transport == Transport::UnsharedSmallRequests)
        options.maxRequestBytes = 28 + 100 * 4;
    return options;
}

}  // namespace corvalen
