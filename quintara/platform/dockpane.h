// Docking panes on a QMainWindow. Panes cannot be closed by the operator. An
// auto-hidden pane collapses to a small tab button on its edge; pressing the
// tab opens the pane docked on that edge again, pressing it again (or the
// focus moving to another part of the window) collapses it again.
#pragma once

#include <QByteArray>
#include <QDockWidget>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>

class QMainWindow;
class QToolBar;
class QToolButton;

namespace plat {

class CDockPaneManager;

class CDockPane : public QDockWidget {
    Q_OBJECT
public:
    int id() const { return m_nId; }
    // Makes widget the pane's content (the pane takes ownership).
    void attach(QWidget* widget);
    bool isAutoHide() const;
    // True while an auto-hidden pane is opened from its tab.
    bool isExpanded() const;
    CDockPaneManager* manager() const { return m_pManager; }

signals:
    // Emitted when the pane is about to be shown while it has no widget yet,
    // so the owner can attach its window lazily.
    void aboutToShow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class CDockPaneManager;
    CDockPane(CDockPaneManager* manager, int id, const QString& title, QWidget* parent);
    void emitAboutToShowIfEmpty();

    CDockPaneManager* m_pManager;
    int m_nId;
    bool m_bHasWidget = false;
};

class CDockPaneManager : public QObject {
    Q_OBJECT
public:
    // Installs the manager on window (its parent).
    explicit CDockPaneManager(QMainWindow* window);
    ~CDockPaneManager() override;

    // Creates and docks an empty pane at area; size is its initial width
    // (left/right areas) or height (top/bottom areas) request. Returns the
    // existing pane when id was created before.
    CDockPane* createPane(int id, const QString& title, Qt::DockWidgetArea area, QSize size);
    CDockPane* pane(int id) const;
    QList<CDockPane*> panes() const;

    // Switches auto-hide of pane on (collapse to an edge tab) or off (docked
    // again where it was).
    void setAutoHide(CDockPane* pane, bool autoHide);
    bool isAutoHide(const CDockPane* pane) const;
    // Opens an auto-hidden pane on its edge, or collapses it again.
    void expand(CDockPane* pane);
    void collapse(CDockPane* pane);
    bool isExpanded(const CDockPane* pane) const;
    // The edge tab of an auto-hidden pane (nullptr otherwise).
    QToolButton* autoHideTab(const CDockPane* pane) const;

    // Returns the docking layout and the auto-hide set, and restores them.
    // restoreState returns false on data it did not write.
    QByteArray saveState() const;
    bool restoreState(const QByteArray& state);

    QMainWindow* window() const { return m_pWindow; }

private:
    struct AutoHide {
        Qt::DockWidgetArea area;
        QToolButton* tab;
        bool expanded;
    };
    QToolBar* edgeBar(Qt::DockWidgetArea area);
    void onFocusChanged(QWidget* old, QWidget* now);
    void placeOverlay(CDockPane* pane);
    void removeTab(QToolButton* tab);

    QMainWindow* m_pWindow;
    QMap<int, CDockPane*> m_panes;
    QMap<const CDockPane*, AutoHide> m_autoHide;
    QMap<int, QToolBar*> m_edgeBars;
};

}  // namespace plat
