/*
 * Manages the main window's dock panes, which cannot be closed and can be switched to auto-hide.
 * An auto-hidden pane is hidden and gets a checkable tab on a toolbar along its edge that opens
 * and closes it. The manager keeps panes by id and the auto-hidden ones with their area, tab and
 * expanded flag, and each pane asks the manager for its own state. An expanded pane collapses when
 * focus moves elsewhere in the main window. Saved state holds the window's layout plus the ids of
 * auto-hidden panes.
 */
#include "platform/dockpane.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QMainWindow>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

namespace plat {

namespace {

// restoreState rejects any stream whose leading tag or version differs from these.
constexpr quint32 kStateMagic = 0x51504E45;  // "QPNE"
constexpr quint32 kStateVersion = 1;

// NoDockWidgetArea and any other unlisted value fall back to the bottom edge.
Qt::ToolBarArea toolBarAreaOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea: return Qt::LeftToolBarArea;
    case Qt::RightDockWidgetArea: return Qt::RightToolBarArea;
    case Qt::TopDockWidgetArea: return Qt::TopToolBarArea;
    default: return Qt::BottomToolBarArea;
    }
}

}  // namespace

// ---- CDockPane -------------------------------------------------------------

CDockPane::CDockPane(CDockPaneManager* manager, int id, const QString& title, QWidget* parent)
    : QDockWidget(title, parent), m_pManager(manager), m_nId(id)
{
    // Id 3 gives DockPane_3; QMainWindow::saveState tells dock widgets apart by object name, so
    // ids must stay the same between runs.
    setObjectName(QStringLiteral("DockPane_%1").arg(id));
    setAccessibleName(title);
    // No close button: panes cannot be closed.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // Disabled so the window's view menu cannot hide the pane either.
    toggleViewAction()->setEnabled(false);
}

void CDockPane::attach(QWidget* widget)
{
    if (!widget)
        return;
    // A null widget is ignored and leaves the pane counted as empty.
    m_bHasWidget = true;
    setWidget(widget);
}

bool CDockPane::isAutoHide() const
{
    return m_pManager->isAutoHide(this);
}

bool CDockPane::isExpanded() const
{
    return m_pManager->isExpanded(this);
}

void CDockPane::closeEvent(QCloseEvent* event)
{
    // A close request (e.g. from the window manager of a floating pane) is
    // refused.
    event->ignore();
}

void CDockPane::showEvent(QShowEvent* event)
{
    // Emitted before the base show, so a slot can attach content before the pane first appears.
    emitAboutToShowIfEmpty();
    QDockWidget::showEvent(event);
}

void CDockPane::emitAboutToShowIfEmpty()
{
    // aboutToShow fires only while no content was ever attached; once a widget is seen the flag
    // stays set, so later shows stay quiet.
    if (!m_bHasWidget && !widget())
        emit aboutToShow();
    if (widget())
        m_bHasWidget = true;
}

// ---- CDockPaneManager ------------------------------------------------------

CDockPaneManager::CDockPaneManager(QMainWindow* window) : QObject(window), m_pWindow(window)
{
    // Focus changes anywhere in the application drive the collapsing of expanded auto-hide panes.
    connect(qApp, &QApplication::focusChanged, this, &CDockPaneManager::onFocusChanged);
}

CDockPaneManager::~CDockPaneManager() = default;

CDockPane* CDockPaneManager::createPane(int id, const QString& title, Qt::DockWidgetArea area, QSize size)
{
    // A known id returns the existing pane; title, area and size are then ignored.
    if (CDockPane* existing = pane(id))
        return existing;
    auto* p = new CDockPane(this, id, title, m_pWindow);
    m_panes.insert(id, p);
    m_pWindow->addDockWidget(area, p);
    // Left and right panes take the width, top and bottom the height: Left with QSize(250, 0)
    // becomes 250 pixels wide, and a non-positive extent keeps Qt's default.
    bool horizontal = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    int extent = horizontal ? size.width() : size.height();
    if (extent > 0)
        m_pWindow->resizeDocks({p}, {extent}, horizontal ? Qt::Horizontal : Qt::Vertical);
    // Drops the id entry and any auto-hide tab so neither map keeps a dangling pointer.
    connect(p, &QObject::destroyed, this, [this, id, p] {
        m_panes.remove(id);
        auto it = m_autoHide.find(p);
        if (it != m_autoHide.end()) {
            removeTab(it->tab);
            m_autoHide.erase(it);
        }
    });
    return p;
}

CDockPane* CDockPaneManager::pane(int id) const
{
    return m_panes.value(id, nullptr);
}

QList<CDockPane*> CDockPaneManager::panes() const
{
    return m_panes.values();
}

QToolBar* CDockPaneManager::edgeBar(Qt::DockWidgetArea area)
{
    // One bar per dock area, created on first use and kept when empty (removeTab then hides it).
    auto it = m_edgeBars.find(int(area));
    if (it != m_edgeBars.end())
        return *it;
    auto* bar = new QToolBar(m_pWindow);
    bar->setObjectName(QStringLiteral("AutoHideBar_%1").arg(int(area)));
    bar->setMovable(false);
    bar->setFloatable(false);
    // Hidden from the context menu so the bar cannot be toggled away.
    bar->toggleViewAction()->setVisible(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pWindow->addToolBar(toolBarAreaOf(area), bar);
    m_edgeBars.insert(int(area), bar);
    return bar;
}

void CDockPaneManager::setAutoHide(CDockPane* p, bool autoHide)
{
    // Null, a pane of another manager, or no change of state does nothing.
    if (!p || p->manager() != this || autoHide == isAutoHide(p))
        return;
    if (autoHide) {
        Qt::DockWidgetArea area = m_pWindow->dockWidgetArea(p);
        // A floating pane has no area, so it is docked first, falling back to the bottom if still
        // undocked.
        if (area == Qt::NoDockWidgetArea) {  // floating: dock it first
            p->setFloating(false);
            area = m_pWindow->dockWidgetArea(p);
            if (area == Qt::NoDockWidgetArea)
                area = Qt::BottomDockWidgetArea;
        }
        QToolBar* bar = edgeBar(area);
        auto* tab = new QToolButton(bar);
        tab->setObjectName(QStringLiteral("AutoHideTab_%1").arg(p->id()));
        tab->setText(p->windowTitle());
        tab->setAccessibleName(p->windowTitle());
        tab->setToolTip(p->windowTitle());
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        bar->addWidget(tab);
        bar->show();
        connect(tab, &QToolButton::clicked, this, [this, p](bool checked) {
            if (checked)
                expand(p);
            else
                collapse(p);
        });
        // Starts collapsed; features are cleared so the pane cannot be dragged or floated while
        // auto-hidden.
        m_autoHide.insert(p, AutoHide{area, tab, false});
        p->setFeatures(QDockWidget::NoDockWidgetFeatures);
        p->hide();
    } else {
        // take removes the entry; the pane gets back the features the constructor gave it.
        AutoHide state = m_autoHide.take(p);
        removeTab(state.tab);
        p->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        p->show();
    }
}

void CDockPaneManager::removeTab(QToolButton* tab)
{
    // A widget added by addWidget belongs to an action; if that action is not found, the tab is
    // deleted directly below.
    auto* bar = qobject_cast<QToolBar*>(tab->parentWidget());
    if (bar) {
        for (QAction* a : bar->actions()) {
            if (bar->widgetForAction(a) == tab) {
                bar->removeAction(a);
                delete a;  // deletes the tab with it
                tab = nullptr;
                break;
            }
        }
        // The bar disappears with its last tab.
        if (bar->actions().isEmpty())
            bar->hide();
    }
    delete tab;
}

bool CDockPaneManager::isAutoHide(const CDockPane* p) const
{
    return m_autoHide.contains(p);
}

bool CDockPaneManager::isExpanded(const CDockPane* p) const
{
    auto it = m_autoHide.find(p);
    return it != m_autoHide.end() && it->expanded;
}

QToolButton* CDockPaneManager::autoHideTab(const CDockPane* p) const
{
    auto it = m_autoHide.find(p);
    return it == m_autoHide.end() ? nullptr : it->tab;
}

void CDockPaneManager::expand(CDockPane* p)
{
    auto it = m_autoHide.find(p);
    if (it == m_autoHide.end() || it->expanded)
        return;
    it->expanded = true;
    // Keeps the tab in step whatever started the change, not only a click.
    it->tab->setChecked(true);
    placeOverlay(p);
}

void CDockPaneManager::collapse(CDockPane* p)
{
    auto it = m_autoHide.find(p);
    if (it == m_autoHide.end() || !it->expanded)
        return;
    it->expanded = false;
    it->tab->setChecked(false);
    // Collapsing only hides the pane; it stays auto-hidden with its tab.
    p->hide();
}

void CDockPaneManager::placeOverlay(CDockPane* p)
{
    // Opened on its own edge, docked as before: the simplest form that keeps
    // the main window's layout manager in charge of sizes.
    p->show();
    p->raise();
    // Focus moves into the pane so onFocusChanged sees the operator working there.
    if (QWidget* w = p->widget())
        w->setFocus(Qt::OtherFocusReason);
    else
        p->setFocus(Qt::OtherFocusReason);
}

void CDockPaneManager::onFocusChanged(QWidget* /*old*/, QWidget* now)
{
    if (!now)
        return;  // focus left the application: keep the pane open
    for (auto it = m_autoHide.begin(); it != m_autoHide.end(); ++it) {
        if (!it->expanded)
            continue;
        auto* p = const_cast<CDockPane*>(it.key());
        // Focus inside the pane or on its own tab keeps it open.
        if (now == p || p->isAncestorOf(now) || now == it->tab)
            continue;
        if (now->window() != m_pWindow->window())
            continue;  // a dialog or popup of its own: not a reason to close
        collapse(p);
        return;  // collapse changed the map's values only; one at a time
    }
}

QByteArray CDockPaneManager::saveState() const
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    // The stream version is fixed so saved state reads back the same under later Qt releases.
    out.setVersion(QDataStream::Qt_6_0);
    out << kStateMagic << kStateVersion << m_pWindow->saveState();
    QList<qint32> autoHidden;
    for (auto it = m_autoHide.begin(); it != m_autoHide.end(); ++it)
        autoHidden << it.key()->id();
    out << autoHidden;
    return state;
}

bool CDockPaneManager::restoreState(const QByteArray& state)
{
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    QByteArray layout;
    QList<qint32> autoHidden;
    in >> magic >> version >> layout >> autoHidden;
    // A short or corrupt stream, a wrong tag or version leaves every pane untouched.
    if (in.status() != QDataStream::Ok || magic != kStateMagic || version != kStateVersion)
        return false;
    // Keys are copied first because setAutoHide(false) removes entries from m_autoHide.
    const QList<const CDockPane*> current = m_autoHide.keys();
    // Every pane returns to normal docking so the window's own restore places them all as dock
    // widgets.
    for (const CDockPane* p : current)
        setAutoHide(const_cast<CDockPane*>(p), false);
    bool ok = m_pWindow->restoreState(layout);
    // Unknown ids are skipped; auto-hide is reapplied even when the layout restore failed, and
    // only that restore's result is returned.
    for (qint32 id : autoHidden)
        if (CDockPane* p = pane(id))
            setAutoHide(p, true);
    return ok;
}

}  // namespace plat
