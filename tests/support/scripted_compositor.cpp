/*
 * Runs a small Wayland compositor for tests: one display with wl_shm, wl_compositor 4, wl_output 3
 * and the layer shell 4, served on a thread of its own, with one client on a socket pair whose
 * other end goes to the test. Protocol handlers reach the shared State through resource user data.
 * At each commit, State copies the pixels of the buffer just attached and holds that buffer until
 * release(). It also queues frame callbacks until finishFrames(). The test's methods never touch
 * State directly: call() queues a job, wakes the event loop through an eventfd, and blocks until
 * the job has run and its events are flushed.
 */
#include "scripted_compositor.h"

#include "wlr-layer-shell-unstable-v1-server-protocol.h"

#include <wayland-server.h>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace corvalen::testing {

// Lives only on the compositor thread; every handler below reaches it either directly or through a
// Surface's back pointer.
struct ScriptedCompositor::State {
    // What a held buffer looked like when committed, compared against its current pixels by
    // checkHeld.
    struct Held {
        int number;
        QImage picture;
    };
    // One per buffer resource the client attached, freed with it.
    struct BufferWatch {
        // Must stay a member so wl_container_of can get from the listener that libwayland passes
        // back to its enclosing watch.
        wl_listener destroyed;
        State* state;
        wl_resource* buffer;
    };
    // Owned by its wl_surface resource and deleted in that resource's destroy handler; the fields
    // below collect requests between commits, which apply them.
    struct Surface {
        State* state;
        // Null when the client attached no buffer, in which case the next commit records nothing.
        wl_resource* attached = nullptr;
        bool attachPending = false;
        // Callbacks asked for since the last commit; a commit moves them into State::frames.
        std::vector<wl_resource*> framesPending;
        wl_resource* layer = nullptr;
        // Makes the configure a one-time event: only the first commit after the layer role is
        // given sends it.
        bool configured = false;
    };

    wl_display* display = nullptr;
    QSize layerSize;
    std::map<wl_resource*, int> numbers;  // every buffer seen, by resource
    // Buffers committed and not yet released, keyed by resource; committing the same buffer again
    // overwrites its picture.
    std::map<wl_resource*, Held> held;
    std::vector<wl_resource*> frames;  // callbacks committed, not yet done
    // In commit order, including repeated commits of one buffer.
    std::vector<Commit> commits;
    QStringList violations;
    // Pre-incremented before each configure, so the first serial sent is 1.
    std::uint32_t serial = 0;
    // Counts every frame request, including callbacks later destroyed unanswered.
    int framesAsked = 0;

    // A buffer that is not shm gives a null image, and two null images compare equal, so such a
    // buffer is never reported as drawn into.
    static QImage pixelsOf(wl_resource* buffer)
    {
        wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
        if (!shm)
            return {};
        // The access bracket lets libwayland survive a client shrinking the pool during the read;
        // copy() detaches the image from the mapped memory before access ends.
        wl_shm_buffer_begin_access(shm);
        const QImage copy =
            QImage(static_cast<const uchar*>(wl_shm_buffer_get_data(shm)),
                   wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm),
                   wl_shm_buffer_get_stride(shm), QImage::Format_RGB32)
                .copy();
        wl_shm_buffer_end_access(shm);
        return copy;
    }

    // Each held buffer whose pixels differ from its committed picture adds one violation per
    // check, so a buffer that stays changed is reported again at each later check.
    void checkHeld(const char* when)
    {
        for (const auto& [buffer, h] : held)
            if (pixelsOf(buffer) != h.picture)
                violations << QString("buffer %1 was drawn into while held (seen %2)")
                                  .arg(h.number)
                                  .arg(when);
    }

    // A new buffer's number is the number of buffers known at that moment: with none known it gets
    // 0, and the next new one gets 1.
    int numberOf(wl_resource* buffer)
    {
        const auto found = numbers.find(buffer);
        if (found != numbers.end())
            return found->second;
        const int number = static_cast<int>(numbers.size());
        numbers.emplace(buffer, number);
        // One watch per newly seen buffer, freed by its own notify.
        auto* watch = new BufferWatch{{}, this, buffer};
        // Forgetting a destroyed buffer in both maps means a later resource at the same address
        // counts as a new buffer, and a held entry never points at a freed resource.
        watch->destroyed.notify = [](wl_listener* listener, void*) {
            BufferWatch* w = wl_container_of(listener, w, destroyed);
            w->state->held.erase(w->buffer);
            w->state->numbers.erase(w->buffer);
            wl_list_remove(&w->destroyed.link);
            delete w;
        };
        // Registered once per resource, because numberOf returns early for any buffer already in
        // numbers.
        wl_resource_add_destroy_listener(buffer, &watch->destroyed);
        return number;
    }

    void commit(Surface& surface)
    {
        // Only surfaces with a layer role get a configure, and only on their first commit.
        if (surface.layer && !surface.configured) {
            // The first commit asks for a size: the output's.
            surface.configured = true;
            zwlr_layer_surface_v1_send_configure(surface.layer, ++serial,
                                                 static_cast<std::uint32_t>(layerSize.width()),
                                                 static_cast<std::uint32_t>(layerSize.height()));
        }
        // Checked before the new picture is recorded, so a held buffer that was drawn into and
        // committed again is compared against what it held.
        checkHeld("at a commit");
        // An attach of no buffer leaves attachPending set but attached null, so the commit records
        // nothing.
        if (surface.attachPending && surface.attached) {
            wl_resource* buffer = surface.attached;
            const int number = numberOf(buffer);
            const QImage picture = pixelsOf(buffer);
            commits.push_back({number, picture});
            // Held until the test releases it, whatever comes after.
            held[buffer] = Held{number, picture};
        }
        // Cleared even when nothing was recorded, so a later commit without an attach does not
        // record the old buffer again.
        surface.attachPending = false;
        // Frame callbacks only become due at commit; nothing answers them until finishFrames.
        frames.insert(frames.end(), surface.framesPending.begin(), surface.framesPending.end());
        surface.framesPending.clear();
    }

    // Run from a callback's destroy handler so frames never keeps a destroyed resource; std::erase
    // removes every copy.
    void forgetFrame(wl_resource* callback)
    {
        std::erase(frames, callback);
    }
};

namespace {

using State = ScriptedCompositor::State;
using Surface = State::Surface;

// Serves the destroy request of regions, surfaces, layer surfaces, the layer shell and the output
// alike.
void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// Valid only on wl_surface resources, whose user data createSurface sets to a heap Surface.
Surface& surfaceOf(wl_resource* resource)
{
    return *static_cast<Surface*>(wl_resource_get_user_data(resource));
}

// Serves both add and subtract: regions are accepted and ignored.
void regionAdd(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

const struct wl_region_interface kRegion = {&destroyResource, &regionAdd, &regionAdd};

// Offsets are ignored; only the buffer is remembered for the next commit.
void surfaceAttach(wl_client*, wl_resource* resource, wl_resource* buffer, std::int32_t,
                   std::int32_t)
{
    Surface& surface = surfaceOf(resource);
    surface.attached = buffer;
    surface.attachPending = true;
}

// Damage is ignored; the same function fills the damage_buffer slot.
void surfaceDamage(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t,
                   std::int32_t)
{
}

// The callback's user data is State rather than the Surface, so its destroy handler still works
// after the surface is gone.
void surfaceFrame(wl_client* client, wl_resource* resource, std::uint32_t id)
{
    Surface& surface = surfaceOf(resource);
    wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
    ++surface.state->framesAsked;
    wl_resource_set_implementation(callback, nullptr, surface.state, [](wl_resource* r) {
        static_cast<State*>(wl_resource_get_user_data(r))->forgetFrame(r);
    });
    surface.framesPending.push_back(callback);
}

// Serves both set_opaque_region and set_input_region.
void surfaceRegion(wl_client*, wl_resource*, wl_resource*) {}
void surfaceCommit(wl_client*, wl_resource* resource)
{
    Surface& surface = surfaceOf(resource);
    surface.state->commit(surface);
}
// Buffer transform and scale are accepted and ignored.
void surfaceInt(wl_client*, wl_resource*, std::int32_t) {}

// Slots follow wl_surface_interface's request order; the last slot (offset) is null because the
// compositor global is created at version 4, below that request.
const struct wl_surface_interface kSurface = {
    &destroyResource, &surfaceAttach, &surfaceDamage,   &surfaceFrame, &surfaceRegion,
    &surfaceRegion,   &surfaceCommit, &surfaceInt,      &surfaceInt,   &surfaceDamage,
    nullptr};

// The surface takes the version the client bound wl_compositor at.
void createSurface(wl_client* client, wl_resource* resource, std::uint32_t id)
{
    auto* state = static_cast<State*>(wl_resource_get_user_data(resource));
    wl_resource* surface =
        wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(resource), id);
    // Its frame callbacks belong to the state, and outlive it harmlessly.
    wl_resource_set_implementation(surface, &kSurface, new Surface{state, nullptr, false, {}, nullptr, false},
                                   [](wl_resource* r) { delete &surfaceOf(r); });
}

// A region keeps nothing, so it has no user data and no destroy handler.
void createRegion(wl_client* client, wl_resource*, std::uint32_t id)
{
    wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
    wl_resource_set_implementation(region, &kRegion, nullptr, nullptr);
}

const struct wl_compositor_interface kCompositor = {&createSurface, &createRegion};

// Sizes the client asks for are ignored; the configure always sends State::layerSize.
void layerSetSize(wl_client*, wl_resource*, std::uint32_t, std::uint32_t) {}
void layerSetAnchor(wl_client*, wl_resource*, std::uint32_t) {}
void layerSetZone(wl_client*, wl_resource*, std::int32_t) {}
void layerSetMargin(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t)
{
}
void layerPopup(wl_client*, wl_resource*, wl_resource*) {}
// Acks are not checked against the serial sent.
void layerAck(wl_client*, wl_resource*, std::uint32_t) {}

// Slots follow the layer surface request order; layerSetAnchor also fills the other single-uint32
// requests (keyboard interactivity and set_layer).
const struct zwlr_layer_surface_v1_interface kLayerSurface = {
    &layerSetSize, &layerSetAnchor, &layerSetZone, &layerSetMargin, &layerSetAnchor,
    &layerPopup,   &layerAck,       &destroyResource, &layerSetAnchor};

// The output, layer and namespace arguments are ignored; the surface gets its configure on its
// next commit.
void getLayerSurface(wl_client* client, wl_resource* resource, std::uint32_t id,
                     wl_resource* surface, wl_resource*, std::uint32_t, const char*)
{
    wl_resource* layer = wl_resource_create(client, &zwlr_layer_surface_v1_interface,
                                            wl_resource_get_version(resource), id);
    Surface* s = &surfaceOf(surface);
    s->layer = layer;
    wl_resource_set_implementation(layer, &kLayerSurface, s, [](wl_resource* r) {
        // The surface may outlive its role.
        static_cast<Surface*>(wl_resource_get_user_data(r))->layer = nullptr;
    });
}

const struct zwlr_layer_shell_v1_interface kLayerShell = {&getLayerSurface, &destroyResource};

// One bind function per interface and implementation; every global passes State as user data,
// though the output's handlers never read it.
template <const wl_interface* Interface, auto Implementation>
void bindGlobal(wl_client* client, void* data, std::uint32_t version, std::uint32_t id)
{
    // The resource takes the version the client asked for.
    wl_resource* resource = wl_resource_create(client, Interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, Implementation, data, nullptr);
}

// The output sends no geometry or mode events; it only answers release.
const struct wl_output_interface kOutput = {&destroyResource};

}  // namespace

// Any failure returns early with clientFd_ still -1, so started() is false and no thread runs; the
// destructor copes with each stage reached.
ScriptedCompositor::ScriptedCompositor(QSize layerSize) : state_(std::make_unique<State>())
{
    state_->layerSize = layerSize;
    state_->display = wl_display_create();
    wl_display* display = state_->display;
    // wl_display_init_shm adds the wl_shm global that the client's buffers, and so pixelsOf, rely
    // on.
    if (!display || wl_display_init_shm(display) != 0)
        return;
    wl_global_create(display, &wl_compositor_interface, 4, state_.get(),
                     &bindGlobal<&wl_compositor_interface, &kCompositor>);
    wl_global_create(display, &wl_output_interface, 3, state_.get(),
                     &bindGlobal<&wl_output_interface, &kOutput>);
    wl_global_create(display, &zwlr_layer_shell_v1_interface, 4, state_.get(),
                     &bindGlobal<&zwlr_layer_shell_v1_interface, &kLayerShell>);
    // ends[0] goes to wl_client_create, which owns it once it succeeds; ends[1] is the test's end.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    if (!wl_client_create(display, ends[0])) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    woken_ = wl_event_loop_add_fd(
        wl_display_get_event_loop(display), wake_, WL_EVENT_READABLE,
        [](int fd, std::uint32_t, void* data) {
            std::uint64_t count;
            [[maybe_unused]] const auto n = read(fd, &count, sizeof count);
            auto* self = static_cast<ScriptedCompositor*>(data);
            std::unique_lock lock(self->mutex_);
            while (!self->jobs_.empty()) {
                std::function<void()> job = std::move(self->jobs_.front());
                self->jobs_.pop_front();
                // The job runs unlocked so the test thread can queue more; State needs no lock
                // because only this thread touches it.
                lock.unlock();
                job();
                // Flushed after each job so its events are on the socket before call() returns.
                wl_display_flush_clients(self->state_->display);
                lock.lock();
                // Jobs run in queue order, so finished_ reaching a ticket means that job and all
                // before it have run.
                ++self->finished_;
            }
            self->done_.notify_all();
            return 0;
        },
        this);
    // Set last, so started() is true only once the client and the wake source exist.
    clientFd_ = ends[1];
    // From here on, State belongs to the new thread.
    thread_ = std::thread([this] { run(); });
}

ScriptedCompositor::~ScriptedCompositor()
{
    // stopping_ is set under the lock; the eventfd write then ends the blocking dispatch so run()
    // sees the flag.
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = write(wake_, &one, sizeof one);
        thread_.join();
    }
    // The test's end is closed here only if takeClientFd never took it.
    if (clientFd_ >= 0)
        close(clientFd_);
    // Removed after the join, so the thread can no longer be dispatching it.
    if (woken_)
        wl_event_source_remove(woken_);
    if (state_->display) {
        // Destroying the clients runs the Surface and BufferWatch destroy handlers while State
        // still exists.
        wl_display_destroy_clients(state_->display);
        wl_display_destroy(state_->display);
    }
    if (wake_ >= 0)
        close(wake_);
}

// Dispatch blocks (timeout -1) until a client request or an eventfd write; the stop flag is
// checked between dispatches.
void ScriptedCompositor::run()
{
    wl_event_loop* loop = wl_display_get_event_loop(state_->display);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        wl_event_loop_dispatch(loop, -1);
        // Sends what handlers queued, such as configure events, without waiting for a job.
        wl_display_flush_clients(state_->display);
    }
}

// Must not be called from the compositor thread, since it waits for that thread to run the job.
void ScriptedCompositor::call(std::function<void()> job)
{
    std::unique_lock lock(mutex_);
    jobs_.push_back(std::move(job));
    // The ticket is this job's position among all jobs ever queued, matched against finished_.
    const long long ticket = ++queued_;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = write(wake_, &one, sizeof one);
    done_.wait(lock, [&] { return finished_ >= ticket; });
}

// The list is swapped out first because destroying each callback runs forgetFrame, which edits
// s.frames; callbacks asked for afterwards wait for the next call.
void ScriptedCompositor::finishFrames()
{
    call([this] {
        State& s = *state_;
        const std::vector<wl_resource*> frames = std::exchange(s.frames, {});
        for (wl_resource* callback : frames) {
            wl_callback_send_done(callback, 0);
            wl_resource_destroy(callback);
        }
    });
}

// Checks the held pixels first; then it releases the held entry with that number, if any, and
// erases it. The loop returns at once because erasing invalidates the iterator; an unknown number
// does nothing.
void ScriptedCompositor::release(int buffer)
{
    call([this, buffer] {
        State& s = *state_;
        s.checkHeld("at a release");
        for (auto it = s.held.begin(); it != s.held.end(); ++it) {
            if (it->second.number != buffer)
                continue;
            wl_buffer_send_release(it->first);
            s.held.erase(it);
            return;
        }
    });
}

void ScriptedCompositor::checkHeld()
{
    call([this] { state_->checkHeld("when the test looked"); });
}

// The copy is made on the compositor thread, and the caller gets it after call() returns.
std::vector<ScriptedCompositor::Commit> ScriptedCompositor::commits()
{
    std::vector<Commit> out;
    call([&] { out = state_->commits; });
    return out;
}

// Sorted because held is keyed by resource address, whose order means nothing.
std::vector<int> ScriptedCompositor::held()
{
    std::vector<int> out;
    call([&] {
        for (const auto& [buffer, h] : state_->held)
            out.push_back(h.number);
        std::sort(out.begin(), out.end());
    });
    return out;
}

int ScriptedCompositor::framesAsked()
{
    int out = 0;
    call([&] { out = state_->framesAsked; });
    return out;
}

QStringList ScriptedCompositor::violations()
{
    QStringList out;
    call([&] { out = state_->violations; });
    return out;
}

}  // namespace corvalen::testing
