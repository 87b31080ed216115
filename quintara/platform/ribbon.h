// A small ribbon: an application button and a quick access bar above a row of
// tabs; each tab shows groups of large buttons (icon above caption) and check
// boxes with the group's caption under them. Every control carries a command
// id; pressing it emits commandTriggered(id). The owner decides which commands
// are enabled through a command enabler and calls updateCommandUI() when its
// state changes.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace plat {

class CRibbonBar;

// One group of a tab: its controls in a row, its caption under them.
class RibbonGroup : public QWidget {
    Q_OBJECT
public:
    // Adds a large button: icon above caption, accessible name = caption. Its
    // height leaves room for two caption lines; when the button is narrower
    // than its caption, the caption is shown on two lines (text() stays the
    // caption).
    QToolButton* addLargeButton(int commandId, const QString& caption, const QIcon& icon = QIcon());
    // Adds a check box; pressing it emits the command (the owner sets the
    // checked state through CRibbonBar::setChecked or updateCommandUI).
    QCheckBox* addCheckBox(int commandId, const QString& caption);

    QString caption() const;
    CRibbonBar* ribbon() const { return m_pRibbon; }

private:
    friend class RibbonTab;
    RibbonGroup(CRibbonBar* ribbon, const QString& caption, QWidget* parent);

    CRibbonBar* m_pRibbon;
    QHBoxLayout* m_pControls;
    QLabel* m_pCaption;
};

// One tab page of the ribbon: its groups in a row.
class RibbonTab : public QWidget {
    Q_OBJECT
public:
    RibbonGroup* addGroup(const QString& caption);

    QString caption() const { return m_strCaption; }
    QList<RibbonGroup*> groups() const { return m_groups; }

private:
    friend class CRibbonBar;
    RibbonTab(CRibbonBar* ribbon, const QString& caption, QWidget* parent);

    CRibbonBar* m_pRibbon;
    QString m_strCaption;
    QHBoxLayout* m_pGroups;
    QList<RibbonGroup*> m_groups;
};

class CRibbonBar : public QWidget {
    Q_OBJECT
public:
    explicit CRibbonBar(QWidget* parent = nullptr);
    ~CRibbonBar() override;

    RibbonTab* addTab(const QString& caption);
    QList<RibbonTab*> tabs() const { return m_tabs; }
    int currentTab() const;
    void setCurrentTab(int index);

    // Adds a small button to the quick access bar; its tooltip and accessible
    // name are caption.
    QToolButton* addQuickAccessButton(int commandId, const QString& caption, const QIcon& icon = QIcon());

    // The application button pops menu up (the ribbon does not own it).
    void setApplicationMenu(QMenu* menu);
    QToolButton* applicationButton() const { return m_pAppButton; }

    // Decides for each command id whether its controls are enabled; without
    // an enabler every control is enabled.
    void setCommandEnabler(std::function<bool(int)> enabler);
    // Enables or disables every control by the enabler. Also run whenever the
    // ribbon is shown or its tab changes.
    void updateCommandUI();

    // Sets the checked state of every checkable control of commandId without
    // emitting commandTriggered.
    void setChecked(int commandId, bool checked);
    bool isChecked(int commandId) const;

    // Returns every control (ribbon and quick access bar) of commandId, in the
    // order they were added.
    QList<QAbstractButton*> controls(int commandId) const;

    // Returns the current tab and the minimized flag, and restores them.
    // restoreState returns false (and changes nothing) on data it did not
    // write or that names a tab that does not exist.
    QByteArray saveState() const;
    bool restoreState(const QByteArray& state);

    // When minimized only the tab row shows; a click on a tab opens it.
    void setMinimized(bool minimized);
    bool isMinimized() const;

    // Height of a large button as laid out now (its size hint before the
    // first show).
    int largeButtonHeight() const;
    // Fixes the height of the area that holds the groups (captions included).
    void setGroupAreaHeight(int height);
    // Fixes the width of every large button, present and later.
    void setLargeButtonWidth(int width);

signals:
    void commandTriggered(int commandId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class RibbonGroup;
    void registerControl(int commandId, QAbstractButton* control, bool large);

    QToolButton* m_pAppButton;
    QHBoxLayout* m_pQuickAccess;
    QTabBar* m_pTabBar;
    QStackedWidget* m_pPages;
    QList<RibbonTab*> m_tabs;
    QList<QPair<int, QAbstractButton*>> m_controls;
    QList<QToolButton*> m_largeButtons;
    std::function<bool(int)> m_enabler;
    int m_nLargeButtonWidth = 0;
    bool m_bMinimized = false;
};

}  // namespace plat
