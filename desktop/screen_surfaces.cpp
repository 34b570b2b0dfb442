#include "screen_surfaces.h"

#include "presenter.h"
#include "wayland_full_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace corvalen {

ScreenSurface::ScreenSurface(const QRect& area)
    : window_(std::make_unique<QWidget>()), sky_(makeSkySurface(frame(), window_.get()))
{
    fillWith(*window_, *sky_.widget);
    window_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setFocusPolicy(Qt::NoFocus);
    window_->setWindowTitle("Corvalen");
    window_->winId();  // the window, so it can be put on its screen before it shows
    place(area);
}

ScreenSurface::~ScreenSurface() = default;

Presenter& ScreenSurface::presenter() { return *sky_.presenter; }

void ScreenSurface::place(const QRect& area)
{
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (screen)
        window_->windowHandle()->setScreen(screen);
    window_->setGeometry(area);
    // Shown without asking for the focus, as showFullScreen() would: the
    // keys stay with the main window.
    window_->setWindowState(window_->windowState() | Qt::WindowFullScreen);
    window_->setVisible(true);
    // Qt names the output only on entering full screen; a window moved to
    // another monitor asks again (Wayland compositors place windows).
    if (screen)
        askFullScreenOn(*window_->windowHandle(), *screen);
}

std::vector<QRect> screenAreasBut(const QScreen* except)
{
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != except)
            areas.push_back(screen->geometry());
    return areas;
}

}  // namespace corvalen
