/*
 * Keeps one record per wl_output that the registry announces. Once an output is fully described,
 * it gets a background surface from WaylandSurfacePresenter, which is added to the shared frame
 * loop. create() runs two roundtrips to collect the globals and the outputs' descriptions, and
 * refuses to go on without the layer shell. It then connects follow() to every dispatch of the
 * connection, so new, rescaled and closed outputs are handled. Surfaces the compositor closes are
 * dropped after each scan, and the surface of a removed output is dropped at once.
 */
#include "wayland_backgrounds.h"

#include "frame_loop.h"
#include "frame_recording.h"
#include "wayland_connection.h"
#include "wayland_surface_presenter.h"

#include <wayland-client.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace corvalen {

namespace {
// Version 2 of an output tells its scale and when its description is whole.
constexpr std::uint32_t kOutputVersion = 2;
// Only the presence of this global is recorded; it is never bound here.
constexpr char kLayerShell[] = "zwlr_layer_shell_v1";

// The output listener needs a function for every event, so the events that are not used get empty
// ones.
void ignoreGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t)
{
}
void ignoreMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void ignoreText(void*, wl_output*, const char*) {}
}  // namespace

std::unique_ptr<WaylandBackgrounds> WaylandBackgrounds::create(WaylandConnection& connection,
                                                               FrameLoop& loop, std::string* why)
{
    // The constructor is private, hence the plain new. It installs the registry listener before
    // the roundtrips below.
    std::unique_ptr<WaylandBackgrounds> backgrounds(new WaylandBackgrounds(connection, loop));
    wl_display* display = connection.display();
    // The globals, then what the outputs bound from them say of themselves.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        // If either roundtrip fails, the connection counts as broken.
        if (why)
            *why = "the Wayland connection broke";
        return nullptr;
    }
    if (!backgrounds->layerShell_) {
        if (why)
            *why = "this Wayland compositor offers no layer shell (zwlr_layer_shell_v1) to put "
                   "a surface under the windows";
        return nullptr;
    }
    backgrounds->follow();
    // Having no outputs is not an error, because follow() picks up outputs that appear later.
    // Outputs that exist but got no surface are an error.
    if (!backgrounds->outputs_.empty() && backgrounds->size() == 0) {
        if (why)
            *why = "the compositor's layer shell took no surface";
        return nullptr;
    }
    // This is connected only after the first follow(), so each later dispatch rechecks the
    // outputs.
    connect(&connection, &WaylandConnection::dispatched, backgrounds.get(),
            &WaylandBackgrounds::follow);
    return backgrounds;
}

WaylandBackgrounds::WaylandBackgrounds(WaylandConnection& connection, FrameLoop& loop)
    : connection_(connection), loop_(loop)
{
    // Registry events arrive only when the connection is dispatched, which the roundtrips in
    // create() do.
    registry_ = wl_display_get_registry(connection.display());
    static const wl_registry_listener registryListener{&registryGlobal, &registryGlobalRemove};
    wl_registry_add_listener(registry_, &registryListener, this);
}

WaylandBackgrounds::~WaylandBackgrounds()
{
    // Each surface leaves the loop before its output is destroyed.
    for (auto& output : outputs_) {
        dropSky(*output);
        wl_output_destroy(output->output);
    }
    wl_registry_destroy(registry_);
    // Flushes so the destroy requests reach the compositor before the connection is used again or
    // closed.
    connection_.flush();
}

std::size_t WaylandBackgrounds::size() const
{
    // Counts only the outputs that have a presenter, not every known output.
    return static_cast<std::size_t>(std::count_if(
        outputs_.begin(), outputs_.end(), [](const auto& o) { return o->presenter != nullptr; }));
}

void WaylandBackgrounds::registryGlobal(void* data, wl_registry* registry, std::uint32_t name,
                                        const char* interface, std::uint32_t version)
{
    auto* self = static_cast<WaylandBackgrounds*>(data);
    if (std::strcmp(interface, kLayerShell) == 0) {
        self->layerShell_ = true;
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<Output>();
        output->name = name;
        // The bound version is capped at 2; a compositor offering version 4 is bound at 2.
        const std::uint32_t bound = std::min(version, kOutputVersion);
        output->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, bound));
        // Version 1 says no more than its geometry and modes.
        output->described = bound < 2;
        // Its name and description come only from version 4.
        static const wl_output_listener outputListener{&ignoreGeometry, &ignoreMode, &outputDone,
                                                       &outputScale, &ignoreText, &ignoreText};
        wl_output_add_listener(output->output, &outputListener, self);
        // A version 2 output stays undescribed until its done event arrives.
        self->outputs_.push_back(std::move(output));
    }
}

void WaylandBackgrounds::registryGlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto* self = static_cast<WaylandBackgrounds*>(data);
    auto it = std::find_if(self->outputs_.begin(), self->outputs_.end(),
                           [name](const auto& o) { return o->name == name; });
    // Removed globals that are not tracked outputs, such as the layer shell, are ignored.
    if (it == self->outputs_.end())
        return;
    // The surface is dropped before its wl_output is destroyed.
    self->dropSky(**it);
    wl_output_destroy((*it)->output);
    self->outputs_.erase(it);
}

WaylandBackgrounds::Output* WaylandBackgrounds::find(wl_output* output)
{
    for (auto& o : outputs_)
        if (o->output == output)
            return o.get();
    return nullptr;
}

void WaylandBackgrounds::outputDone(void* data, wl_output* output)
{
    // Events for an output that is not tracked are ignored.
    if (Output* o = static_cast<WaylandBackgrounds*>(data)->find(output))
        o->described = true;
}

void WaylandBackgrounds::outputScale(void* data, wl_output* output, std::int32_t factor)
{
    // Scales below 1 are clamped to 1; a factor of 0 becomes 1.
    if (Output* o = static_cast<WaylandBackgrounds*>(data)->find(output))
        o->scale = std::max(1, static_cast<int>(factor));
}

void WaylandBackgrounds::follow()
{
    for (auto& output : outputs_) {
        Output& o = *output;
        // A presenter is made only for a described output that has not been closed, so a closed
        // output is never retried.
        if (!o.presenter && o.described && !o.closed) {
            o.frame = std::make_unique<FrameRecording>();
            std::string why;
            o.presenter = WaylandSurfacePresenter::createBackground(*o.frame, connection_.display(),
                                                                    o.output, o.scale, &why);
            if (!o.presenter) {
                std::fprintf(stderr, "corvalen: no wallpaper on an output: %s\n", why.c_str());
                o.closed = true;  // not asked again for this output
                continue;
            }
            // Closed from within pump(): dropped once the loop below is done.
            o.presenter->setClosedListener([&o] { o.closed = true; });
            // The frame and the presenter are both owned by the output record, which outlives
            // their time in the loop.
            loop_.addSurface(*o.frame, *o.presenter);
        }
        if (o.presenter) {
            // The scale is pushed on every pass, so a later scale event reaches a surface that
            // already exists.
            o.presenter->setOutputScale(o.scale);
            o.presenter->pump();
        }
    }
    // Outputs whose presenter could not be made are closed but have no presenter, so they are
    // skipped here.
    for (auto& output : outputs_)
        if (output->closed && output->presenter)
            dropSky(*output);
}

void WaylandBackgrounds::dropSky(Output& output)
{
    // Calling this twice, or on an output without a surface, does nothing.
    if (!output.presenter)
        return;
    // The surface leaves the loop before the presenter and the frame it records into are freed;
    // the presenter, which was made on that frame, goes first.
    loop_.removeSurface(*output.presenter);
    output.presenter.reset();
    output.frame.reset();
}

}  // namespace corvalen
