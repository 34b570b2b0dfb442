#pragma once

#include "frame_recording.h"
#include "qt_frame_timer.h"
#include "scene_state.h"

#include <QMainWindow>

class QAction;
class QMenu;
class QTimer;

namespace corvalen {

class RandomSource;
class SkyView;
class WrappingMenuBar;

// The program's only window: it owns the scene, the frame timer and the
// client area, and its menu bar is the whole user interface.
class Form1 final : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(RandomSource& random, QWidget* parent = nullptr);
    ~Form1() override;

    const SceneState& scene() const { return scene_; }
    const FrameRecording& lastFrame() const { return frame_; }
    QTimer* timer() const { return Timer1; }
    SkyView* view() const { return view_; }
    WrappingMenuBar* menus() const { return menus_; }

    // The tick: paints one whole frame and asks for it to be shown.
    void Timer1_Timer();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void createMenus();
    void addCommand(QMenu* menu, const char* name, const QString& caption,
                    const QKeySequence& shortcut, void (Form1::*handler)());

    void mnuExit_Click();
    void mnuAW_Click();
    void mnuRain_Click() { scene_.setWeather(WeatherKind::Rain); }
    void mnuSnow_Click() { scene_.setWeather(WeatherKind::Snow); }
    void mnuSun_Click() { scene_.setWeather(WeatherKind::Clear); }
    void mnuArma_Click() { scene_.setWeather(WeatherKind::Armageddon); }
    void mnuCloud_Click() { scene_.setWeather(WeatherKind::Cloudy); }
    void mnuDay_Click() { scene_.setTimeOfDay(TimeOfDay::Day); }
    void mnuNight_Click() { scene_.setTimeOfDay(TimeOfDay::Night); }
    void mnuEven_Click() { scene_.setTimeOfDay(TimeOfDay::Evening); }
    void mnuCR_Click();

    RandomSource& random_;
    SceneState scene_;
    FrameRecording frame_;
    QTimer* Timer1;
    QtFrameTimer frameTimer_;
    SkyView* view_;
    WrappingMenuBar* menus_ = nullptr;
    bool watchingExposure_ = false;
};

// The About box's one sentence.
QString aboutText();

}  // namespace corvalen
