#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_output;
struct wl_registry;

namespace corvalen {

class FrameLoop;
class FrameRecording;
class WaylandConnection;
class WaylandSurfacePresenter;

// The sky as the background of every output of a Wayland compositor, one
// layer surface per wl_output, all in one frame loop: outputs that come get
// a sky, outputs that go (or whose background the compositor closes) lose
// theirs, and a new scale reaches its surface.
class WaylandBackgrounds final : public QObject {
    Q_OBJECT
public:
    // Null, with why, when the compositor offers no layer shell.
    static std::unique_ptr<WaylandBackgrounds> create(WaylandConnection& connection,
                                                      FrameLoop& loop, std::string* why);
    ~WaylandBackgrounds() override;
    WaylandBackgrounds(const WaylandBackgrounds&) = delete;
    WaylandBackgrounds& operator=(const WaylandBackgrounds&) = delete;

    // Outputs with a sky.
    std::size_t size() const;

private:
    struct Output {
        std::uint32_t name = 0;  // the registry's
        wl_output* output = nullptr;
        int scale = 1;
        bool described = false;  // its first description has come
        bool closed = false;     // the compositor took its sky away
        std::unique_ptr<FrameRecording> frame;
        std::unique_ptr<WaylandSurfacePresenter> presenter;
    };

    WaylandBackgrounds(WaylandConnection& connection, FrameLoop& loop);
    // After every read: skies for described outputs, scales passed on, and
    // each surface's own events dispatched.
    void follow();
    void dropSky(Output& output);
    Output* find(wl_output* output);

    static void registryGlobal(void* data, wl_registry* registry, std::uint32_t name,
                               const char* interface, std::uint32_t version);
    static void registryGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void outputDone(void* data, wl_output* output);
    static void outputScale(void* data, wl_output* output, std::int32_t factor);

    WaylandConnection& connection_;
    FrameLoop& loop_;
    wl_registry* registry_ = nullptr;
    bool layerShell_ = false;
    std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace corvalen
