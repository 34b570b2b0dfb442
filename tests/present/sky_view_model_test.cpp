// The window-buffer presenter against a model of the screen: random
// sequences of ticks, scene changes, exposes of random rectangles (also
// while a frame waits), resizes and hide/show, after each of which the
// window's buffer must hold exactly a whole repaint of the newest frame.
// Seeded; a failing sequence is shrunk to the shortest that still fails and
// printed with its seed. Run at pixel ratios 1 and, with QT_SCALE_FACTOR=2, 2.
#include "frame_recording.h"
#include "frame_renderer.h"
#include "random_source.h"
#include "record_frame.h"
#include "scene_state.h"
#include "sky_view.h"

#include <QBackingStore>
#include <QTest>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace corvalen {

namespace {

enum class Op { Tick, NewScene, Expose, ExposeWhilePending, Resize, HideShow };

struct Step {
    Op op;
    QRect rect;  // Expose: the area lost; Resize: the new size
    SceneState scene;
};

std::string describe(const Step& step)
{
    const QRect& r = step.rect;
    const auto rect = [&r] {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    };
    switch (step.op) {
    case Op::Tick: return "tick";
    case Op::NewScene:
        return "scene " + std::to_string(static_cast<int>(step.scene.weather)) + "/" +
               std::to_string(static_cast<int>(step.scene.timeOfDay)) + ", tick";
    case Op::Expose: return "expose " + rect();
    case Op::ExposeWhilePending: return "tick, expose " + rect() + " before the frame is drawn";
    case Op::Resize:
        return "resize to " + std::to_string(r.width()) + "x" + std::to_string(r.height());
    case Op::HideShow: return "hide, show";
    }
    return {};
}

std::vector<Step> randomSteps(unsigned seed, int count)
{
    std::mt19937 random(seed);
    const auto uniform = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<Step> steps;
    QSize size(209, 200);
    for (int i = 0; i < count; ++i) {
        Step step{static_cast<Op>(uniform(0, 5)), {}, {}};
        if (step.op == Op::NewScene)
            step.scene = {static_cast<WeatherKind>(uniform(0, 4)),
                          static_cast<TimeOfDay>(uniform(0, 4))};
        if (step.op == Op::Expose || step.op == Op::ExposeWhilePending) {
            const int x = uniform(0, size.width() - 1);
            const int y = uniform(0, size.height() - 1);
            step.rect = QRect(x, y, uniform(1, size.width() - x), uniform(1, size.height() - y));
        }
        if (step.op == Op::Resize) {
            size = QSize(uniform(16, 320), uniform(16, 240));
            step.rect = QRect(QPoint(0, 0), size);
        }
        steps.push_back(step);
    }
    return steps;
}

// A window with the view below a strip, as the main window has it below the
// menu bar, and the scene and random numbers a frame loop would give it.
class Screen {
public:
    static constexpr int kTop = 13;

    explicit Screen(bool paced) : view_(frame_, &host_)
    {
        view_.setPacedPresentation(paced);
        resize(QSize(209, 200));
        host_.show();
    }

    bool waitExposed() { return QTest::qWaitForWindowExposed(&host_); }

    // Runs one step and lets the window settle; the failure, if any.
    std::optional<std::string> run(const Step& step)
    {
        switch (step.op) {
        case Op::NewScene: scene_ = step.scene; [[fallthrough]];
        case Op::Tick: tick(); break;
        case Op::Expose:
            lose(step.rect);
            view_.repaint(step.rect.intersected(view_.rect()));
            break;
        case Op::ExposeWhilePending:
            tick();
            lose(step.rect);
            view_.repaint(step.rect.intersected(view_.rect()));
            break;
        case Op::Resize: resize(step.rect.size()); break;
        case Op::HideShow:
            host_.hide();
            host_.show();
            if (!waitExposed())
                return "the window was not exposed again";
            break;
        }
        // Every frame and every expose is shown in the end.
        if (!QTest::qWaitFor([this] { return shown() == wholeFrame(); }, 1000))
            return "the window does not show the newest frame";
        return std::nullopt;
    }

private:
    void tick()
    {
        RecordFrame(frame_, static_cast<float>(view_.width()), static_cast<float>(view_.height()),
                    scene_, frame_, random_);
        view_.showFrame();
    }

    void resize(QSize size)
    {
        host_.resize(size.width(), size.height() + kTop);
        view_.setGeometry(0, kTop, size.width(), size.height());
    }

    QImage* buffer() const { return dynamic_cast<QImage*>(host_.backingStore()->paintDevice()); }

    QRect pixels(const QRect& units) const
    {
        const qreal ratio = view_.devicePixelRatioF();
        return QRect(QPoint(qFloor(units.x() * ratio), qFloor((units.y() + kTop) * ratio)),
                     (QSizeF(units.size()) * ratio).toSize());
    }

    // What a window system does to a window it uncovers: the pixels are gone.
    void lose(const QRect& units)
    {
        QImage* image = buffer();
        if (!image)
            return;
        const QRect lost = pixels(units).intersected(image->rect());
        for (int y = lost.top(); y <= lost.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
            std::fill(row + lost.left(), row + lost.right() + 1, qRgb(255, 0, 255));
        }
    }

    QImage shown() const
    {
        const QImage* image = buffer();
        if (!image)
            return {};
        QImage picture = image->copy(pixels(view_.rect())).convertToFormat(QImage::Format_RGB32);
        picture.setDevicePixelRatio(1);
        return picture;
    }

    QImage wholeFrame() const
    {
        const qreal ratio = view_.devicePixelRatioF();
        QImage image((QSizeF(view_.size()) * ratio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);  // before the first tick the view is black
        if (!frame_.calls().empty())
            FrameRenderer().render(frame_, image, image.rect(), {});
        image.setDevicePixelRatio(1);
        return image;
    }

    QWidget host_;
    FrameRecording frame_;
    SkyView view_;
    SceneState scene_{WeatherKind::Snow, TimeOfDay::Night};
    DefaultRandomSource random_{11};
};

// The step at which a sequence fails, with why, or nothing.
std::optional<std::pair<std::size_t, std::string>> failure(const std::vector<Step>& steps,
                                                           bool paced)
{
    Screen screen(paced);
    if (!screen.waitExposed())
        return std::make_pair(std::size_t{0}, std::string("the window was never exposed"));
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (auto why = screen.run(steps[i]))
            return std::make_pair(i, *why);
    return std::nullopt;
}

// Drops steps one at a time while the sequence still fails.
std::vector<Step> shrink(std::vector<Step> steps, bool paced)
{
    for (std::size_t i = 0; i < steps.size();) {
        std::vector<Step> shorter = steps;
        shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(i));
        if (failure(shorter, paced))
            steps = std::move(shorter);
        else
            ++i;
    }
    return steps;
}

}  // namespace

class SkyViewModelTest : public QObject {
    Q_OBJECT
private slots:
    void everyStepLeavesTheNewestFrameOnScreen_data();
    void everyStepLeavesTheNewestFrameOnScreen();
};

// clang-format off
void SkyViewModelTest::everyStepLeavesTheNewestFrameOnScreen_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<bool>("paced");
    for (unsigned seed = 1; seed <= 6; ++seed) {
        QTest::addRow("seed %u", seed) << seed << false;
        QTest::addRow("seed %u, paced", seed) << seed << true;
    }
}
// clang-format on

void SkyViewModelTest::everyStepLeavesTheNewestFrameOnScreen()
{
    QFETCH(unsigned, seed);
    QFETCH(bool, paced);
    const std::vector<Step> steps = randomSteps(seed, 40);
    const auto failed = failure(steps, paced);
    if (!failed)
        return;
    const std::vector<Step> shortest = shrink(steps, paced);
    std::string text = "seed " + std::to_string(seed) + (paced ? ", paced" : "") + ": " +
                       failed->second + " after step " + std::to_string(failed->first + 1) +
                       "; shortest failing sequence:";
    for (const Step& step : shortest)
        text += "\n  " + describe(step);
    QFAIL(text.c_str());
}

}  // namespace corvalen

QTEST_MAIN(corvalen::SkyViewModelTest)
#include "sky_view_model_test.moc"
