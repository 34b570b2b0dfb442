// The sky's own X window against a model of the screen, on a real X server
// the test starts: random sequences of ticks (also several before the server
// has read the image), weather changes, exposes of random rectangles (also
// while a frame waits), resizes down to a pixel, pixel-ratio changes, and
// hiding and showing it or the window it is in. After each step the
// window's pixels read back from the server equal a whole repaint of the
// newest frame, and the frame counts are what the steps make them. Seeded; a
// failing sequence is shrunk to the shortest that still fails and printed
// with its seed. Each seed runs on shared memory and on put-image requests,
// whole and cut small; the whole test runs again on a server without MIT-SHM
// (CORVALEN_TEST_NO_MIT_SHM set).
#include "frame_recording.h"
#include "frame_renderer.h"
#include "plain_x_window.h"
#include "random_source.h"
#include "record_frame.h"
#include "scene_state.h"
#include "toolkit_x_connection.h"
#include "x11_window_presenter.h"
#include "x11_transport.h"
#include "x_test_main.h"

#include <xcb/xcb.h>

#include <QTest>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace corvalen {

using testing::PlainXWindow;
using testing::serverWithoutSharedMemory;
using testing::ToolkitErrorWatch;

namespace {

enum class Op {
    Tick,
    Burst,
    Weather,
    Expose,
    ExposeWhilePending,
    Resize,
    Ratio,
    Hide,
    Show,
    HideParent,
    ShowParent
};

struct Step {
    Op op;
    QRect rect;  // Expose: the pixels uncovered; Resize: the new size in units
    SceneState scene;
    qreal ratio = 1;
};

std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

std::string describe(const Step& step)
{
    switch (step.op) {
    case Op::Tick: return "tick";
    case Op::Burst: return "three ticks before the server answers";
    case Op::Weather:
        return "weather " + std::to_string(static_cast<int>(step.scene.weather)) + "/" +
               std::to_string(static_cast<int>(step.scene.timeOfDay)) + ", tick";
    case Op::Expose: return "expose " + text(step.rect);
    case Op::ExposeWhilePending:
        return "expose " + text(step.rect) + ", two ticks before it is read";
    case Op::Resize:
        return "resize to " + std::to_string(step.rect.width()) + "x" +
               std::to_string(step.rect.height());
    case Op::Ratio: return "pixel ratio " + std::to_string(static_cast<int>(step.ratio));
    case Op::Hide: return "hide";
    case Op::Show: return "show";
    case Op::HideParent: return "hide the window it is in";
    case Op::ShowParent: return "show the window it is in";
    }
    return {};
}

// Big enough that a frame of meteors changes only part of the window (a
// small one is repainted whole, cheaper than many requests), so an expose
// that a frame's changes do not repair shows.
constexpr QSize kFirstSize(320, 240);

std::vector<Step> randomSteps(unsigned seed, int count)
{
    std::mt19937 random(seed);
    const auto uniform = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Ticks and exposes come more often than the rest.
    const Op ops[] = {Op::Tick,
                      Op::Tick,
                      Op::Burst,
                      Op::Weather,
                      Op::Expose,
                      Op::Expose,
                      Op::ExposeWhilePending,
                      Op::ExposeWhilePending,
                      Op::Resize,
                      Op::Resize,
                      Op::Ratio,
                      Op::Hide,
                      Op::Show,
                      Op::HideParent,
                      Op::ShowParent};
    std::vector<Step> steps;
    QSize pixels = kFirstSize;
    qreal ratio = 1;
    QSize units = kFirstSize;
    for (int i = 0; i < count; ++i) {
        Step step{ops[uniform(0, std::size(ops) - 1)], {}, {}, ratio};
        switch (step.op) {
        case Op::Weather:
            step.scene = {static_cast<WeatherKind>(uniform(0, kWeatherKinds - 1)),
                          static_cast<TimeOfDay>(uniform(0, 2))};
            break;
        case Op::Expose:
        case Op::ExposeWhilePending: {
            const int x = uniform(0, pixels.width() - 1);
            const int y = uniform(0, pixels.height() - 1);
            step.rect =
                QRect(x, y, uniform(1, pixels.width() - x), uniform(1, pixels.height() - y));
            break;
        }
        case Op::Resize: {
            // Down to a pixel each way, one time in four.
            const auto side = [&](int most) { return uniform(0, 3) == 0 ? 1 : uniform(1, most); };
            units = QSize(side(kFirstSize.width()), side(kFirstSize.height()));
            step.rect = QRect(QPoint(0, 0), units);
            break;
        }
        case Op::Ratio: step.ratio = ratio = ratio == 1 ? 2 : 1; break;
        default: break;
        }
        pixels = (QSizeF(units) * ratio).toSize();
        steps.push_back(step);
    }
    return steps;
}

// Another program's window over part of the sky, then gone: the server
// leaves its colour there and asks the sky for the area again.
class Covers {
public:
    explicit Covers(const QString& display)
        : connection_(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
    }
    ~Covers() { xcb_disconnect(connection_); }
    Covers(const Covers&) = delete;
    Covers& operator=(const Covers&) = delete;

    // Returns once the server has uncovered the area again.
    bool flash(const QRect& rootPixels)
    {
        if (xcb_connection_has_error(connection_))
            return false;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t cover = xcb_generate_id(connection_);
        const std::uint32_t values[] = {0x00ff00, 1};
        xcb_create_window(
            connection_, XCB_COPY_FROM_PARENT, cover, screen->root,
            static_cast<std::int16_t>(rootPixels.x()), static_cast<std::int16_t>(rootPixels.y()),
            static_cast<std::uint16_t>(rootPixels.width()),
            static_cast<std::uint16_t>(rootPixels.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection_, cover);
        xcb_unmap_window(connection_, cover);
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_destroy_window_checked(connection_, cover));
        std::free(error);
        return !error;
    }

private:
    xcb_connection_t* connection_;
};

// The presenter on a plain X window at the screen's top-left, frames made as
// the frame loop makes them, and what the screen should hold.
class Screen {
public:
    Screen(const QString& display, Covers& covers, ToolkitErrorWatch& errors, Transport transport)
        : covers_(covers), errors_(errors), parent_(display, kFirstSize * 2)
    {
        presenter_ = X11WindowPresenter::create(frame_, parent_.id(), optionsFor(transport));
        if (presenter_)
            presenter_->setSize(kFirstSize, 1);
    }

    // The first frame, as a frame loop's first tick makes it.
    std::optional<std::string> begin()
    {
        if (!parent_.valid() || !presenter_)
            return "no sky window";
        errorsBefore_ = errors_.errorsSoFar();
        tick();
        return check();
    }

    // Runs one step and lets the server and the presenter settle; the
    // failure, if any.
    std::optional<std::string> run(const Step& step)
    {
        switch (step.op) {
        case Op::Weather: scene_ = step.scene; [[fallthrough]];
        case Op::Tick: tick(); break;
        case Op::Burst:
            holdServer(true);
            for (int n = 0; n < 3; ++n)
                tick();
            holdServer(false);
            break;
        case Op::Expose:
            if (!covers_.flash(step.rect))
                return "the cover could not be shown";
            break;
        case Op::ExposeWhilePending:
            // The expose reaches the presenter after both ticks: with shared
            // memory, the first is being read and the second waits.
            if (!covers_.flash(step.rect))
                return "the cover could not be shown";
            holdServer(true);
            tick();
            tick();
            holdServer(false);
            break;
        case Op::Resize:
            presenter_->setSize(step.rect.size(), presenter_->devicePixelRatio());
            break;
        case Op::Ratio: presenter_->setSize(presenter_->frameSize(), step.ratio); break;
        case Op::Hide:
            presenter_->setMapped(false);
            hidden_ = true;
            break;
        case Op::Show:
            presenter_->setMapped(true);
            hidden_ = false;
            break;
        // The sky's window is not told: it stays mapped in a window that is
        // not, and is exposed again when that one is shown.
        case Op::HideParent:
            if (!parent_.setMapped(false))
                return "the parent could not be hidden";
            parentHidden_ = true;
            break;
        case Op::ShowParent:
            if (!parent_.setMapped(true))
                return "the parent could not be shown";
            parentHidden_ = false;
            break;
        }
        return check();
    }

private:
    // Ticks that come while the server serves only another client find the
    // last frame still being read, however fast the server is. (Without
    // shared memory nothing waits, and the frames' pixels would fill the
    // socket while the server does not read it.)
    void holdServer(bool hold)
    {
        if (!presenter_->usesSharedMemory())
            return;
        xcb_connection_t* toolkit = testing::toolkitConnection();
        if (hold) {
            xcb_grab_server(toolkit);
            std::free(
                xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));
        } else {
            xcb_ungrab_server(toolkit);
            xcb_flush(toolkit);
        }
    }

    void tick()
    {
        // A frame that comes while the server reads the image waits, and
        // replaces one that already waits: that one is never shown.
        if (!presenter_->isSending())
            ++shownSoFar_;
        waiting_ = presenter_->isSending();
        ++ticks_;
        const QSize units = presenter_->frameSize();
        RecordFrame(frame_, static_cast<float>(units.width()), static_cast<float>(units.height()),
                    scene_, frame_, random_);
        start_ = end_;
        end_ = FrameRenderer::stateAfter(frame_, start_);
        presenter_->showFrame();
    }

    QSize pixels() const
    {
        return (QSizeF(presenter_->frameSize()) * presenter_->devicePixelRatio()).toSize();
    }

    std::optional<std::string> check()
    {
        // Every event the server sent so far (exposes, maps, completions)
        // has reached the presenter, and then it has sent all it will.
        if (errors_.errorsSoFar() != errorsBefore_)
            return "an X error reached the toolkit";
        // The presenter reads its own connection at its next frame; the
        // round trip reads it now.
        if (!QTest::qWaitFor(
                [this] {
                    presenter_->waitForServer();
                    return !presenter_->isSending();
                },
                2000))
            return "the server never finished reading the image";
        if (waiting_)
            ++shownSoFar_;
        waiting_ = false;
        const FrameCounts& counts = presenter_->counts();
        if (counts.ticks != ticks_ || counts.presented != shownSoFar_ ||
            counts.rendered > counts.presented)
            return "frame counts " + std::to_string(counts.ticks) + " ticks, " +
                   std::to_string(counts.rendered) + " rendered, " +
                   std::to_string(counts.presented) + " presented; expected " +
                   std::to_string(ticks_) + " ticks, " + std::to_string(shownSoFar_) + " presented";
        if (hidden_) {
            if (presenter_->isExposed())
                return "exposed while hidden";
            return std::nullopt;
        }
        if (parentHidden_)
            return std::nullopt;  // nothing on screen to read back
        if (!QTest::qWaitFor([this] { return presenter_->isExposed(); }, 2000))
            return "never exposed";
        const QImage shown = testing::windowPixels(presenter_->window(), pixels());
        if (shown.isNull())
            return "the window could not be read at " + std::to_string(pixels().width()) + "x" +
                   std::to_string(pixels().height());
        const QImage whole = wholeFrame();
        if (shown != whole)
            return "the window differs from the whole frame at " +
                   std::to_string(pixels().width()) + "x" + std::to_string(pixels().height()) +
                   ", first at " + firstDifference(shown, whole);
        return std::nullopt;
    }

    // The newest frame drawn whole into a fresh image.
    QImage wholeFrame() const
    {
        QImage image(pixels(), QImage::Format_RGB32);
        image.setDevicePixelRatio(presenter_->devicePixelRatio());
        image.fill(Qt::magenta);
        FrameRenderer().render(frame_, image, image.rect(), start_);
        image.setDevicePixelRatio(1);
        return image;
    }

    static std::string firstDifference(const QImage& a, const QImage& b)
    {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return std::to_string(x) + "," + std::to_string(y);
        return "nowhere";
    }

    Covers& covers_;
    ToolkitErrorWatch& errors_;
    int errorsBefore_ = 0;
    PlainXWindow parent_;
    FrameRecording frame_;
    DefaultRandomSource random_{5};
    SceneState scene_{WeatherKind::Armageddon, TimeOfDay::Night};
    RasterSurface::State start_;
    RasterSurface::State end_;
    std::unique_ptr<X11WindowPresenter> presenter_;
    long long ticks_ = 0;
    long long shownSoFar_ = 0;
    bool waiting_ = false;
    bool hidden_ = false;
    bool parentHidden_ = false;
};

}  // namespace

class X11WindowPresenterModelTest : public QObject {
    Q_OBJECT
public:
    explicit X11WindowPresenterModelTest(QString display) : display_(std::move(display)) {}

private slots:
    void initTestCase();
    void everyStepLeavesTheNewestFrameInTheWindow_data();
    void everyStepLeavesTheNewestFrameInTheWindow();

private:
    // The step at which a sequence fails, with why, or nothing.
    std::optional<std::pair<std::size_t, std::string>> failure(const std::vector<Step>& steps,
                                                               Transport transport);
    // Drops steps one at a time while the sequence still fails.
    std::vector<Step> shrink(std::vector<Step> steps, Transport transport);

    QString display_;
    std::unique_ptr<Covers> covers_;
    std::unique_ptr<ToolkitErrorWatch> errors_;
};

void X11WindowPresenterModelTest::initTestCase()
{
    covers_ = std::make_unique<Covers>(display_);
    errors_ = std::make_unique<ToolkitErrorWatch>();
}

std::optional<std::pair<std::size_t, std::string>> X11WindowPresenterModelTest::failure(
    const std::vector<Step>& steps, Transport transport)
{
    Screen screen(display_, *covers_, *errors_, transport);
    if (auto why = screen.begin())
        return std::make_pair(std::size_t{0}, "before the first step: " + *why);
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (auto why = screen.run(steps[i]))
            return std::make_pair(i + 1, *why);
    return std::nullopt;
}

std::vector<Step> X11WindowPresenterModelTest::shrink(std::vector<Step> steps, Transport transport)
{
    for (std::size_t i = 0; i < steps.size();) {
        std::vector<Step> shorter = steps;
        shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(i));
        if (failure(shorter, transport))
            steps = std::move(shorter);
        else
            ++i;
    }
    return steps;
}

// clang-format off
void X11WindowPresenterModelTest::everyStepLeavesTheNewestFrameInTheWindow_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<Transport>("transport");
    // CORVALEN_MODEL_SEED runs other sequences than the usual ones.
    const auto first = static_cast<unsigned>(qEnvironmentVariableIntValue("CORVALEN_MODEL_SEED"));
    for (unsigned seed = first + 1; seed <= first + 8; ++seed)
        for (const Transport transport :
             {Transport::Shared, Transport::Unshared, Transport::UnsharedSmallRequests})
            QTest::addRow("seed %u, %s", seed, nameOf(transport)) << seed << transport;
}
// clang-format on

void X11WindowPresenterModelTest::everyStepLeavesTheNewestFrameInTheWindow()
{
    QFETCH(unsigned, seed);
    QFETCH(Transport, transport);
    const std::vector<Step> steps = randomSteps(seed, 15);
    const auto failed = failure(steps, transport);
    if (!failed)
        return;
    const std::vector<Step> shortest = shrink(steps, transport);
    const auto shortFailure = failure(shortest, transport);
    std::string report = "seed " + std::to_string(seed) + ", " + nameOf(transport) + ": " +
                         failed->second + " after step " + std::to_string(failed->first) + " of " +
                         std::to_string(steps.size()) + "; shortest failing sequence (" +
                         (shortFailure ? shortFailure->second : std::string("passed on its own")) +
                         "):";
    for (const Step& step : shortest)
        report += "\n  " + describe(step);
    QFAIL(report.c_str());
}

}  // namespace corvalen

int main(int argc, char** argv)
{
    return corvalen::testing::runOnOwnXServer<corvalen::X11WindowPresenterModelTest>(argc, argv, 1024, 768);
}

#include "x11_window_presenter_model_test.moc"
