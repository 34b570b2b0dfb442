// Drives the window-buffer presenter with event sequences made from the
// fuzzer's bytes — ticks, scene changes, exposes (the pixels are lost, then
// repainted), partial paints, resizes, moves between screens of pixel ratio
// 1 and 2, hide and show, and letting the event loop run — on Qt's offscreen
// platform, and checks after every event that should leave the screen
// complete that the window's buffer holds exactly a whole repaint of the
// newest frame. With SKY_VIEW_FUZZER_PICTURES naming a folder, a failure
// saves both pictures there.
//
// No timer decides anything: Qt's update requests come at once
// (QT_QPA_UPDATE_IDLE_TIME=0), and only when the sequence lets the event
// loop run, so a frame waits exactly as long as the input says.
#include "frame_recording.h"
#include "frame_renderer.h"
#include "random_source.h"
#include "record_frame.h"
#include "scene_state.h"
#include "sky_view.h"

#include <QApplication>
#include <QBackingStore>
#include <QScreen>
#include <QTemporaryFile>
#include <QWindow>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace corvalen {
namespace {

// The view lies this far below the window's top, as under the menu bar.
constexpr int kTop = 13;
constexpr int kLargestWidth = 320;
constexpr int kLargestHeight = 240;
// Enough turns of the event loop for an update request, the paint it asks
// for, and a show's expose to be delivered.
constexpr int kSettleTurns = 6;

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return position_ == size_; }
    unsigned take() { return empty() ? 0u : data_[position_++]; }
    // A value in [0, n], spread over the byte's range.
    int upTo(int n) { return static_cast<int>(take() * static_cast<unsigned>(n + 1) / 256u); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

enum class Op {
    Tick,
    NewScene,
    Expose,        // the window system drops these pixels and asks for them again
    PartialPaint,  // Qt repaints part of the view, nothing lost
    Resize,
    OtherScreen,  // the pixel ratio changes between 1 and 2
    HideShow,
    Settle,  // the event loop runs: waiting paints and update requests arrive
    Count
};

const char* name(Op op)
{
    switch (op) {
    case Op::Tick: return "tick";
    case Op::NewScene: return "scene";
    case Op::Expose: return "expose";
    case Op::PartialPaint: return "paint";
    case Op::Resize: return "resize";
    case Op::OtherScreen: return "other screen";
    case Op::HideShow: return "hide, show";
    case Op::Settle: return "settle";
    case Op::Count: break;
    }
    return "?";
}

// A window with the view below a strip, the scene and the random numbers a
// frame loop would give it, and what the sequence has done so far.
class Screen {
public:
    Screen(bool paced, std::uint64_t seed, QScreen* screen)
        : view_(frame_, &host_), random_(seed)
    {
        view_.setPacedPresentation(paced);
        host_.setScreen(screen);
        resize(QSize(209, 200));
        host_.show();
        settle();
    }

    void run(Op op, ByteReader& bytes)
    {
        log_ += std::string("\n  ") + name(op);
        switch (op) {
        case Op::NewScene:
            scene_ = {static_cast<WeatherKind>(bytes.upTo(4)),
                      static_cast<TimeOfDay>(bytes.upTo(4))};
            log_ += " " + std::to_string(static_cast<int>(scene_.weather)) + "/" +
                    std::to_string(static_cast<int>(scene_.timeOfDay));
            [[fallthrough]];
        case Op::Tick:
            RecordFrame(frame_, static_cast<float>(view_.width()),
                        static_cast<float>(view_.height()), scene_, frame_, random_);
            view_.showFrame();
            waiting_ = true;
            break;
        case Op::Expose:
        case Op::PartialPaint: {
            const QRect area = rectangle(bytes);
            log_ += " " + describe(area);
            if (op == Op::Expose)
                lose(area);
            view_.repaint(area);
            break;
        }
        case Op::Resize: {
            const QSize size(bytes.upTo(kLargestWidth), bytes.upTo(kLargestHeight));
            log_ += " " + std::to_string(size.width()) + "x" + std::to_string(size.height());
            resize(size);
            waiting_ = true;
            resized_ = true;
            break;
        }
        case Op::OtherScreen: {
            const QList<QScreen*> screens = QGuiApplication::screens();
            QScreen* next = screens.at((screens.indexOf(host_.screen()) + 1) % screens.size());
            // Qt's offscreen platform keeps a window buffer of the old ratio
            // when the ratio changes while its own resize is still queued (a
            // plain widget shows the same), which no window system does: a
            // window that was just resized moves while hidden.
            if (resized_)
                host_.hide();
            host_.windowHandle()->setScreen(next);
            if (resized_)
                host_.show();
            waiting_ = true;
            break;
        }
        case Op::HideShow:
            host_.hide();
            host_.show();
            waiting_ = true;
            break;
        case Op::Settle: settle(); break;
        case Op::Count: break;
        }
        // With nothing waiting, every paint must leave the whole frame.
        if (!waiting_)
            check();
    }

    // Lets everything waiting arrive, then the screen must be complete.
    void finish()
    {
        log_ += "\n  settle";
        settle();
        check();
    }

private:
    void settle()
    {
        for (int i = 0; i < kSettleTurns; ++i)
            QCoreApplication::processEvents();
        waiting_ = false;
        resized_ = false;
    }

    void resize(QSize size)
    {
        host_.resize(std::max(size.width(), 1), size.height() + kTop);
        view_.setGeometry(0, kTop, size.width(), size.height());
    }

    // A rectangle of the view, sometimes reaching past its edges.
    QRect rectangle(ByteReader& bytes)
    {
        const int w = view_.width() + 2, h = view_.height() + 2;
        return QRect(bytes.upTo(w) - 1, bytes.upTo(h) - 1, bytes.upTo(w) + 1, bytes.upTo(h) + 1);
    }

    static std::string describe(const QRect& r)
    {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    }

    QImage* buffer() const
    {
        QBackingStore* store = host_.backingStore();
        return store ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
    }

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
        const QRect lost = pixels(units.intersected(view_.rect())).intersected(image->rect());
        for (int y = lost.top(); y <= lost.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
            std::fill(row + lost.left(), row + lost.right() + 1, qRgb(255, 0, 255));
        }
    }

    QImage shown() const
    {
        const QImage* image = buffer();
        QImage picture = image->copy(pixels(view_.rect())).convertToFormat(QImage::Format_RGB32);
        picture.setDevicePixelRatio(1);
        return picture;
    }

    // Drawn again only when the frame, the size or the ratio changes.
    const QImage& wholeFrame()
    {
        const qreal ratio = view_.devicePixelRatioF();
        const QSize size = (QSizeF(view_.size()) * ratio).toSize();
        if (wholeFrameTicks_ == view_.counts().ticks && wholeFrame_.size() == size &&
            wholeFrameRatio_ == ratio)
            return wholeFrame_;
        wholeFrameTicks_ = view_.counts().ticks;
        wholeFrameRatio_ = ratio;
        wholeFrame_ = drawWholeFrame();
        return wholeFrame_;
    }

    QImage drawWholeFrame() const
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

    void check()
    {
        // Hidden, zero-sized or not yet given a buffer, there is nothing to see.
        if (!host_.isVisible() || view_.size().isEmpty() || !buffer() ||
            !host_.windowHandle()->isExposed())
            return;
        if (view_.devicePixelRatioF() != buffer()->devicePixelRatio()) {
            std::fprintf(stderr, "sky view fuzzer: the buffer's pixel ratio %g is not the view's %g\n",
                         buffer()->devicePixelRatio(), view_.devicePixelRatioF());
            std::abort();
        }
        const QImage expected = wholeFrame();
        const QImage actual = shown();
        if (actual == expected)
            return;
        long long wrong = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (expected.pixel(x, y) != actual.pixel(x, y) && wrong++ == 0)
                    first = QPoint(x, y);
        if (const QString folder = qEnvironmentVariable("SKY_VIEW_FUZZER_PICTURES");
            !folder.isEmpty()) {
            expected.save(folder + "/expected.png");
            actual.save(folder + "/shown.png");
        }
        std::fprintf(stderr,
                     "sky view fuzzer: the window does not show the newest frame: %lld of %d x %d "
                     "pixels differ, the first at %d,%d, at ratio %g, after:%s\n",
                     wrong, expected.width(), expected.height(), first.x(), first.y(),
                     view_.devicePixelRatioF(), log_.c_str());
        std::abort();
    }

    QWidget host_;
    FrameRecording frame_;
    SkyView view_;
    SceneState scene_{WeatherKind::Snow, TimeOfDay::Night};
    DefaultRandomSource random_;
    bool waiting_ = false;  // a frame, a resize or a show still has to arrive
    bool resized_ = false;  // a resize still has to arrive
    QImage wholeFrame_;
    long long wholeFrameTicks_ = -1;
    qreal wholeFrameRatio_ = 0;
    std::string log_;
};

}  // namespace
}  // namespace corvalen

namespace {
// What the whole run shares: the screens' description and the application.
struct Toolkit {
    QTemporaryFile screens;
    std::unique_ptr<QApplication> application;
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // libFuzzer calls the target many times in one process and Qt allows one
    // application object per process, so it is made here once and kept
    // reachable from this one static to the end (never destroyed: at exit
    // Qt's own globals are gone before it).
    static Toolkit* const toolkit = new Toolkit;
    // Two screens side by side, the second at twice the pixel ratio: Qt's own
    // scaling makes that screen's window buffers twice as dense.
    if (!toolkit->screens.open())
        std::abort();
    toolkit->screens.write(R"({"screens": [
        {"name": "single", "x": 0, "y": 0, "width": 800, "height": 600},
        {"name": "double", "x": 800, "y": 0, "width": 800, "height": 600}]})");
    toolkit->screens.close();
    qputenv("QT_QPA_PLATFORM",
            "offscreen:configfile=" + toolkit->screens.fileName().toLocal8Bit());
    qputenv("QT_SCREEN_SCALE_FACTORS", "single=1;double=2");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    toolkit->application = std::make_unique<QApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvalen;
    ByteReader bytes(data, size);
    const unsigned flags = bytes.take();
    std::uint64_t seed = 0;
    for (int i = 0; i < 4; ++i)
        seed = (seed << 8) | bytes.take();
    const QList<QScreen*> screens = QGuiApplication::screens();
    {
        Screen screen((flags & 1) != 0, seed, screens.at((flags >> 1) % screens.size()));
        while (!bytes.empty())
            screen.run(static_cast<Op>(bytes.take() % static_cast<unsigned>(Op::Count)), bytes);
        screen.finish();
    }
    // The window's deferred deletions, so nothing of this input outlives it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
