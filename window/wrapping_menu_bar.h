#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;

namespace corvalen {

class MenuRow;

// A menu bar that wraps instead of hiding: its entries keep their order and
// flow onto as many rows as the width needs, so none ever goes behind an
// overflow button. Each row is a QMenuBar showing a run of the same QMenus
// and bar commands, which move between rows when the width changes. The
// arrow keys cross all the rows as if they were one bar, and F10 opens the
// first menu.
class WrappingMenuBar final : public QWidget {
    Q_OBJECT
public:
    explicit WrappingMenuBar(QWidget* parent = nullptr);

    void addMenu(QMenu* menu);
    // A command that sits on the bar itself and opens no drop-down.
    void addCommand(QAction* command);

    // The bar's entries in order: each menu's menuAction() and the commands.
    const QList<QAction*>& entries() const { return entries_; }
    // The rows in use, top to bottom.
    QList<QMenuBar*> rows() const;
    // Where an entry is drawn, in this widget's coordinates; empty if hidden.
    QRect entryGeometry(QAction* entry) const;
    // How many rows the entries need at this width.
    int rowCountFor(int width) const;

    // Highlights the first entry and opens its drop-down.
    void openFirst();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class MenuRow;

    void addEntry(QAction* entry);
    // The width a row needs for the entries [first, end).
    int rowWidth(qsizetype first, qsizetype end) const;
    // The index of the first entry of each row at this width.
    std::vector<int> rowStarts(int width) const;
    int rowHeight() const;
    void reflow();

    // Keyboard and mouse across rows, called by the rows.
    bool navigate(MenuRow* row, QKeyEvent* event);
    void select(qsizetype index);
    void closeAll();
    void resetRowsBut(const MenuRow* keep);

    QList<QAction*> entries_;
    std::vector<MenuRow*> rows_;  // one per entry at most; the unused ones hidden
    // Where the keyboard was before a bar command took it, to give it back.
    QPointer<QWidget> focusBeforeMenus_;
};

}  // namespace corvalen
