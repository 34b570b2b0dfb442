#include "screen_surfaces.h"

#include "sky_view.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace corvalen {

ScreenSurface::ScreenSurface(const QRect& area) : view_(std::make_unique<SkyView>(frame()))
{
    view_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    view_->setAttribute(Qt::WA_ShowWithoutActivating);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setWindowTitle("Corvalen");
    view_->winId();  // the window, so it can be put on its screen before it shows
    place(area);
}

ScreenSurface::~ScreenSurface() = default;

Presenter& ScreenSurface::presenter() { return *view_; }

void ScreenSurface::place(const QRect& area)
{
    if (QScreen* screen = QGuiApplication::screenAt(area.center()))
        view_->windowHandle()->setScreen(screen);
    view_->setGeometry(area);
    // Shown without asking for the focus, as showFullScreen() would: the
    // keys stay with the main window.
    view_->setWindowState(view_->windowState() | Qt::WindowFullScreen);
    view_->setVisible(true);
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
