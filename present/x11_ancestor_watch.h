#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>

namespace corvalen {

// The windows a window lies in, up to the root, and which of them are
// unmapped: X tells a window nothing when an ancestor hides it (a settings
// dialog minimised with the preview the sky fills).
class X11AncestorWatch {
public:
    explicit X11AncestorWatch(xcb_connection_t* connection) : connection_(connection) {}

    // Selects the structure events of the windows `window` lies in, up to
    // the root, and notes which are unmapped; forgets the ones watched
    // before. Round trips: at the start and when an ancestor moves to
    // another parent.
    void watch(xcb_window_t window);
    // An ancestor was mapped or unmapped: false if `window` is none of them.
    bool noteMapping(xcb_window_t window, bool mapped);
    // Whether every watched ancestor is mapped.
    bool allMapped() const { return unmapped_ == 0; }

private:
    static constexpr int kMaxAncestors = 16;  // beyond, a deeper one is not watched

    xcb_connection_t* connection_;
    std::array<xcb_window_t, kMaxAncestors> ancestors_{};  // parent first
    int count_ = 0;
    std::uint32_t unmapped_ = 0;  // bit k: ancestors_[k] is unmapped
};

}  // namespace corvalen
