#include "wrapping_menu_bar.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace corvalen {

// One row of the wrapping bar: a plain QMenuBar that measures its entries
// as it lays them out, and hands the keys that cross rows to its owner.
class MenuRow final : public QMenuBar {
public:
    MenuRow(WrappingMenuBar& owner, int number) : QMenuBar(&owner), owner_(owner)
    {
        setObjectName(QStringLiteral("menuRow%1").arg(number));
        // A desktop-wide menu bar would take the rows out of the window.
        setNativeMenuBar(false);
    }

    int metric(QStyle::PixelMetric m) const { return style()->pixelMetric(m, nullptr, this); }

    // An entry's size as QMenuBar lays it out.
    QSize entrySize(const QAction* entry) const
    {
        QStyleOptionMenuItem option;
        initStyleOption(&option, entry);
        return style()->sizeFromContents(QStyle::CT_MenuBarItem, &option,
                                         fontMetrics().size(Qt::TextShowMnemonic, entry->text()),
                                         this);
    }

    // Drops the highlight and any open drop-down: what Escape does to a bar,
    // and the only public way to leave its "menus open" state.
    void reset()
    {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QMenuBar::keyPressEvent(&escape);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Alt alone puts a menu bar in keyboard mode on its first entry; for
        // the whole bar that is the first row's, so the others ignore it.
        if (event->type() == QEvent::ShortcutOverride && owner_.rows_.front() != this) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Alt || key == Qt::Key_Meta)
                return false;
        }
        return QMenuBar::eventFilter(watched, event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!owner_.navigate(this, event))
            QMenuBar::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        owner_.resetRowsBut(this);
        QMenuBar::mousePressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        // A highlighted bar command keeps the keyboard until the user goes
        // elsewhere; a drop-down opening is not going elsewhere.
        if (event->reason() != Qt::PopupFocusReason && activeAction() && !activeAction()->menu())
            reset();
        QMenuBar::focusOutEvent(event);
    }

private:
    WrappingMenuBar& owner_;
};

WrappingMenuBar::WrappingMenuBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("menuBar"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    // F10 opens the menus, as on GNOME and KDE.
    auto* openKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    openKey->setContext(Qt::WindowShortcut);
    connect(openKey, &QShortcut::activated, this, &WrappingMenuBar::openFirst);
}

void WrappingMenuBar::addMenu(QMenu* menu) { addEntry(menu->menuAction()); }

void WrappingMenuBar::addCommand(QAction* command) { addEntry(command); }

void WrappingMenuBar::addEntry(QAction* entry)
{
    entries_.append(entry);
    // Every entry may need a row of its own on a narrow window.
    rows_.push_back(new MenuRow(*this, static_cast<int>(rows_.size())));
    reflow();
    updateGeometry();
}

QList<QMenuBar*> WrappingMenuBar::rows() const
{
    QList<QMenuBar*> used;
    for (MenuRow* row : rows_)
        if (!row->actions().isEmpty())
            used.append(row);
    return used;
}

QRect WrappingMenuBar::entryGeometry(QAction* entry) const
{
    for (MenuRow* row : rows_)
        if (row->actions().contains(entry))
            return row->actionGeometry(entry).translated(row->pos());
    return {};
}

int WrappingMenuBar::rowWidth(qsizetype first, qsizetype end) const
{
    // As QMenuBar places its items: a frame and a margin on the left, a frame
    // on the right, and spacing before each item.
    const MenuRow& measure = *rows_.front();
    const int frame = measure.metric(QStyle::PM_MenuBarPanelWidth);
    const int spacing = measure.metric(QStyle::PM_MenuBarItemSpacing);
    int width = 2 * frame + measure.metric(QStyle::PM_MenuBarHMargin);
    for (qsizetype i = first; i < end; ++i)
        width += spacing + measure.entrySize(entries_[i]).width();
    return width;
}

std::vector<int> WrappingMenuBar::rowStarts(int width) const
{
    // An entry that does not fit whole on a row begins the next one.
    std::vector<int> starts;
    for (int i = 0; i < entries_.size(); ++i)
        if (starts.empty() || rowWidth(starts.back(), i + 1) > width)
            starts.push_back(i);
    return starts;
}

int WrappingMenuBar::rowCountFor(int width) const
{
    return static_cast<int>(rowStarts(width).size());
}

int WrappingMenuBar::rowHeight() const
{
    if (rows_.empty())
        return 0;
    // The height QMenuBar gives itself for the tallest entry.
    const MenuRow& measure = *rows_.front();
    int item = 0;
    for (const QAction* entry : entries_)
        item = std::max(item, measure.entrySize(entry).height());
    const int below =
        measure.style()->styleHint(QStyle::SH_MainWindow_SpaceBelowMenuBar, nullptr, &measure);
    const int height = item + below + 2 * measure.metric(QStyle::PM_MenuBarPanelWidth) +
                       2 * measure.metric(QStyle::PM_MenuBarVMargin);
    QStyleOptionMenuItem option;
    option.initFrom(&measure);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = QStyleOptionMenuItem::NotCheckable;
    return measure.style()
        ->sizeFromContents(QStyle::CT_MenuBar, &option, QSize(0, height), &measure)
        .height();
}

int WrappingMenuBar::heightForWidth(int width) const { return rowCountFor(width) * rowHeight(); }

QSize WrappingMenuBar::sizeHint() const
{
    // Every entry on one row.
    return {entries_.isEmpty() ? 0 : rowWidth(0, entries_.size()), rowHeight()};
}

QSize WrappingMenuBar::minimumSizeHint() const
{
    // The widest entry alone on its row: any narrower and it would be cut.
    int width = 0;
    for (qsizetype i = 0; i < entries_.size(); ++i)
        width = std::max(width, rowWidth(i, i + 1));
    return {width, rowHeight()};
}

void WrappingMenuBar::resizeEvent(QResizeEvent* event)
{
    reflow();
    QWidget::resizeEvent(event);
}

void WrappingMenuBar::changeEvent(QEvent* event)
{
    // Another font or style measures the entries anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        reflow();
    }
    QWidget::changeEvent(event);
}

void WrappingMenuBar::reflow()
{
    // Depends only on the width, which the window's layout has already
    // chosen with heightForWidth(): moving entries between rows changes
    // nothing that would ask for another layout pass.
    const std::vector<int> starts = rowStarts(width());
    const int height = rowHeight();
    for (size_t r = 0; r < rows_.size(); ++r) {
        QList<QAction*> wanted;
        if (r < starts.size()) {
            const qsizetype end = r + 1 < starts.size() ? starts[r + 1] : entries_.size();
            wanted = entries_.mid(starts[r], end - starts[r]);
        }
        MenuRow* row = rows_[r];
        // Compared by hand: QList's own comparison of two empty lists passes
        // a null pointer to memcmp, which the sanitizers report.
        const QList<QAction*> current = row->actions();
        if (current.size() != wanted.size() ||
            !std::equal(current.cbegin(), current.cend(), wanted.cbegin())) {
            row->reset();
            row->clear();
            row->addActions(wanted);
        }
        row->setGeometry(0, static_cast<int>(r) * height, width(), height);
        row->setVisible(!wanted.isEmpty());
    }
}

void WrappingMenuBar::openFirst()
{
    if (!entries_.isEmpty())
        select(0);
}

bool WrappingMenuBar::navigate(MenuRow* row, QKeyEvent* event)
{
    QAction* current = row->activeAction();
    const qsizetype index = entries_.indexOf(current);
    if (index < 0 || event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    const qsizetype count = entries_.size();
    const bool rightToLeft = isRightToLeft();
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Left: {
        // Along the bar, row after row, round from the last entry to the first.
        const bool forward = (event->key() == Qt::Key_Right) != rightToLeft;
        select((index + (forward ? 1 : count - 1)) % count);
        return true;
    }
    case Qt::Key_Tab: select((index + 1) % count); return true;
    case Qt::Key_Backtab: select((index + count - 1) % count); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (current->menu()) {
            select(index);  // opens the drop-down
            return true;
        }
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
            return true;  // nothing drops down from a command
        closeAll();
        current->trigger();
        return true;
    case Qt::Key_Escape: closeAll(); return true;
    default: return false;
    }
}

void WrappingMenuBar::select(qsizetype index)
{
    QAction* entry = entries_[index];
    const auto target = std::find_if(rows_.begin(), rows_.end(), [entry](const MenuRow* row) {
        return row->actions().contains(entry);
    });
    if (target == rows_.end())
        return;
    QWidget* focus = window()->focusWidget();
    if (!focusBeforeMenus_ && std::find(rows_.begin(), rows_.end(), focus) == rows_.end())
        focusBeforeMenus_ = focus;
    resetRowsBut(*target);
    (*target)->setActiveAction(entry);  // opens the drop-down, which then has the keys
    if (!entry->menu())
        (*target)->setFocus(Qt::MenuBarFocusReason);  // no drop-down: the row takes them
}

void WrappingMenuBar::resetRowsBut(const MenuRow* keep)
{
    for (MenuRow* row : rows_)
        if (row != keep)
            row->reset();
}

void WrappingMenuBar::closeAll()
{
    resetRowsBut(nullptr);
    QWidget* focus = window()->focusWidget();
    if (std::find(rows_.begin(), rows_.end(), focus) != rows_.end()) {
        if (focusBeforeMenus_)
            focusBeforeMenus_->setFocus(Qt::MenuBarFocusReason);
        else
            focus->clearFocus();
    }
    focusBeforeMenus_ = nullptr;
}

}  // namespace corvalen
