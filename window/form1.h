#pragma once

#include "frame_recording.h"
#include "scene_names.h"
#include "scene_state.h"

#include <QMainWindow>

class QAction;
class QMenu;
class QTimer;

namespace corvalen {

class FrameLoop;
class FullScreenKeys;
class Presenter;
class RandomSource;
class WrappingMenuBar;

// The program's only window: it owns the scene, the frame loop with its
// timer and the client area, and its menu bar is the whole user interface.
class Form1 final : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(RandomSource& random, QWidget* parent = nullptr);
    ~Form1() override;

    const SceneState& scene() const { return scene_; }
    const FrameRecording& lastFrame() const { return frame_; }
    QTimer* timer() const;
    const FrameLoop& loop() const { return *loop_; }
    // For the skies on other monitors, painted by the same loop from the same scene.
    FrameLoop& loop() { return *loop_; }
    // The client area: the sky's own X window on X11, else SkyView.
    QWidget* view() const { return view_; }
    WrappingMenuBar* menus() const { return menus_; }
    FullScreenKeys& fullScreen() const { return *fullScreen_; }

    // The scene asked for on the command line, over the random pick.
    void chooseScene(const SceneChoice& choice)
    {
        choice.applyTo(scene_);
        sceneChanged();
    }

    // The tick: paints one whole frame and asks for it to be shown.
    void Timer1_Timer();

    // The scene changed from outside the menus (the sun, the shuffle): as
    // the menu's commands change it, without taking the time of day over.
    void showTimeOfDay(TimeOfDay time)
    {
        scene_.setTimeOfDay(time);
        sceneChanged();
    }
    void pickRandomScene();

signals:
    // A time of day chosen from the menu, by its key or at random: the
    // window's time is the user's from now on.
    void timeChosen();

private:
    void Form_Load();
    void createMenus();
    void addCommand(QMenu* menu, const char* name, const QString& caption,
                    const QKeySequence& shortcut, void (Form1::*handler)());

    void mnuExit_Click();
    void mnuAW_Click();
    void mnuRain_Click()
    {
        scene_.setWeather(WeatherKind::Rain);
        sceneChanged();
    }
    void mnuSnow_Click()
    {
        scene_.setWeather(WeatherKind::Snow);
        sceneChanged();
    }
    void mnuSun_Click()
    {
        scene_.setWeather(WeatherKind::Clear);
        sceneChanged();
    }
    void mnuArma_Click()
    {
        scene_.setWeather(WeatherKind::Armageddon);
        sceneChanged();
    }
    void mnuCloud_Click()
    {
        scene_.setWeather(WeatherKind::Cloudy);
        sceneChanged();
    }
    void mnuDay_Click()
    {
        scene_.setTimeOfDay(TimeOfDay::Day);
        sceneChanged();
        emit timeChosen();
    }
    void mnuNight_Click()
    {
        scene_.setTimeOfDay(TimeOfDay::Night);
        sceneChanged();
        emit timeChosen();
    }
    void mnuEven_Click()
    {
        scene_.setTimeOfDay(TimeOfDay::Evening);
        sceneChanged();
        emit timeChosen();
    }
    void mnuCR_Click();
    // A still sky makes no frames until it is told the scene changed.
    void sceneChanged();

    RandomSource& random_;
    SceneState scene_;
    FrameRecording frame_;
    FrameLoop* loop_;
    QWidget* view_;
    Presenter* presenter_;
    WrappingMenuBar* menus_ = nullptr;
    FullScreenKeys* fullScreen_ = nullptr;
};

// The About box's one sentence.
QString aboutText();

}  // namespace corvalen
