/*
 * Builds a ribbon widget from Qt parts. CRibbonBar stacks a top row (application button, quick
 * access bar, tab bar) over a QStackedWidget whose pages are RibbonTabs, and each tab holds a row
 * of RibbonGroups. Groups and the quick access bar create their buttons and pass each one to
 * CRibbonBar::registerControl. That call keeps a single list of (command id, button) pairs, which
 * drives commandTriggered, enabling through the enabler, checked state and lookup. A timer, the
 * show event and tab changes rerun updateCommandUI, and large buttons paint their caption through
 * SplitCaption so a long caption wraps onto two lines.
 */
#include "platform/ribbon.h"
#include "platform/ribbon_p.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDataStream>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace plat {

namespace {

// Marks the data written by CRibbonBar::saveState.
constexpr quint32 kStateMagic = 0x5152424E;  // "QRBN"
// restoreState refuses any other version, so changing the fields saveState writes needs a new
// value here.
constexpr quint32 kStateVersion = 1;
// While the ribbon is visible the controls are re-enabled this often, so a
// state change the owner did not announce still shows up soon.
constexpr int kUpdateIntervalMs = 250;

}  // namespace

// ---- large button ------------------------------------------------------------

namespace detail {

// Tries every allowed split point and keeps the one whose wider line is narrowest; the comparison
// is strict, so the first of equal widths wins. Example, one unit per character, available 6:
// "Save all files" (14) splits at the blanks 4 and 8; "Save"/"all files" gives 9, "Save
// all"/"files" gives 8, so the result is "Save all\nfiles". The result can still be wider than
// available.
QString SplitCaption(const QString& caption, const std::function<int(const QString&)>& widthOf, int available)
{
    // A caption that already holds a line break is left as the caller wrote it.
    if (caption.size() < 2 || caption.contains(QLatin1Char('\n')) || widthOf(caption) <= available)
        return caption;
    // When any blank is present only blanks are split points, so words stay whole; otherwise every
    // position between two characters is tried.
    const bool hasBlank = caption.contains(QLatin1Char(' '));
    int best = -1;
    int bestWidth = 0;
    for (int i = 1; i < caption.size(); ++i) {
        if (hasBlank && caption[i] != QLatin1Char(' '))
            continue;
        QString first = caption.left(i).trimmed();
        QString second = caption.mid(i).trimmed();
        // Skips splits that leave one side empty after trimming, such as at a leading or trailing
        // blank; when none remain the caption comes back unchanged.
        if (first.isEmpty() || second.isEmpty())
            continue;
        int w = std::max(widthOf(first), widthOf(second));
        if (best < 0 || w < bestWidth) {
            best = i;
            bestWidth = w;
        }
    }
    if (best < 0)
        return caption;
    return caption.left(best).trimmed() + QLatin1Char('\n') + caption.mid(best).trimmed();
}

RibbonLargeButton::RibbonLargeButton(QWidget* parent) : QToolButton(parent) {}

QSize RibbonLargeButton::sizeHint() const
{
    QSize size = QToolButton::sizeHint();
    // One extra line of height, so a caption split onto two lines still fits under the icon.
    size.rheight() += fontMetrics().lineSpacing();
    return size;
}

QSize RibbonLargeButton::minimumSizeHint() const
{
    // Lets a layout narrow the button to its icon plus a small margin; the caption then wraps
    // instead of widening the button, while the height stays at the two-line hint.
    return QSize(iconSize().width() + 8, sizeHint().height());
}

QString RibbonLargeButton::displayedCaption() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Measures against the content area the style gives the button at its current size, less 6
    // pixels, so the split follows the width the button really has.
    QRect content = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
    const QFontMetrics metrics = fontMetrics();
    return SplitCaption(
        text(), [&metrics](const QString& t) { return metrics.horizontalAdvance(t); }, content.width() - 6);
}

void RibbonLargeButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Only the painted text changes; text() keeps the one-line caption.
    option.text = displayedCaption();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

}  // namespace detail

// ---- RibbonGroup -----------------------------------------------------------

RibbonGroup::RibbonGroup(CRibbonBar* ribbon, const QString& caption, QWidget* parent)
    : QWidget(parent), m_pRibbon(ribbon)
{
    setAccessibleName(caption);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    m_pControls = new QHBoxLayout;
    m_pControls->setSpacing(2);
    m_pControls->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addLayout(m_pControls);
    column->addStretch(1);
    m_pCaption = new QLabel(caption, this);
    m_pCaption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_pCaption->setAccessibleName(caption);
    // Chinese glyphs come from a fallback font that can reach below the
    // primary font's descent; leave room so they are not clipped.
    const QFontMetrics metrics = m_pCaption->fontMetrics();
    m_pCaption->setMinimumHeight(std::max(metrics.height(), metrics.boundingRect(caption).height()) + 3);
    QPalette pal = m_pCaption->palette();
    // Draws the caption in the disabled text colour, so it reads as a label rather than a control.
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Disabled, QPalette::WindowText));
    m_pCaption->setPalette(pal);
    column->addWidget(m_pCaption);
}

QString RibbonGroup::caption() const
{
    return m_pCaption->text();
}

QToolButton* RibbonGroup::addLargeButton(int commandId, const QString& caption, const QIcon& icon)
{
    auto* button = new detail::RibbonLargeButton(this);
    button->setText(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setAccessibleName(caption);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_pControls->addWidget(button);
    // true puts the button in the large-button list that setLargeButtonWidth and largeButtonHeight
    // use.
    m_pRibbon->registerControl(commandId, button, true);
    return button;
}

QCheckBox* RibbonGroup::addCheckBox(int commandId, const QString& caption)
{
    auto* box = new QCheckBox(caption, this);
    box->setAccessibleName(caption);
    m_pControls->addWidget(box, 0, Qt::AlignTop);
    m_pRibbon->registerControl(commandId, box, false);
    return box;
}

// ---- RibbonTab -------------------------------------------------------------

RibbonTab::RibbonTab(CRibbonBar* ribbon, const QString& caption, QWidget* parent)
    : QWidget(parent), m_pRibbon(ribbon), m_strCaption(caption)
{
    setAccessibleName(caption);
    m_pGroups = new QHBoxLayout(this);
    m_pGroups->setContentsMargins(2, 0, 2, 0);
    m_pGroups->setSpacing(0);
    // The stretch stays last; addGroup inserts in front of it, which keeps the groups
    // left-aligned.
    m_pGroups->addStretch(1);
}

RibbonGroup* RibbonTab::addGroup(const QString& caption)
{
    auto* group = new RibbonGroup(m_pRibbon, caption, this);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    // Before the closing stretch.
    int at = m_pGroups->count() - 1;
    m_pGroups->insertWidget(at, group);
    // Each group gets its own separator after it, so the last group is also followed by one before
    // the stretch.
    m_pGroups->insertWidget(at + 1, separator);
    m_groups.append(group);
    return group;
}

// ---- CRibbonBar ------------------------------------------------------------

CRibbonBar::CRibbonBar(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(2, 2, 2, 0);
    top->setSpacing(2);
    m_pAppButton = new QToolButton(this);
    m_pAppButton->setObjectName(QStringLiteral("RibbonApplicationButton"));
    m_pAppButton->setText(QCoreApplication::translate("plat::CRibbonBar", "文件"));
    m_pAppButton->setAccessibleName(m_pAppButton->text());
    m_pAppButton->setPopupMode(QToolButton::InstantPopup);
    m_pAppButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(m_pAppButton);

    auto* quick = new QWidget(this);
    quick->setObjectName(QStringLiteral("RibbonQuickAccessBar"));
    quick->setAccessibleName(QCoreApplication::translate("plat::CRibbonBar", "快速访问工具栏"));
    m_pQuickAccess = new QHBoxLayout(quick);
    m_pQuickAccess->setContentsMargins(0, 0, 0, 0);
    m_pQuickAccess->setSpacing(1);
    top->addWidget(quick);

    m_pTabBar = new QTabBar(this);
    m_pTabBar->setObjectName(QStringLiteral("RibbonTabBar"));
    m_pTabBar->setDrawBase(false);
    m_pTabBar->setExpanding(false);
    top->addWidget(m_pTabBar);
    top->addStretch(1);
    column->addLayout(top);

    m_pPages = new QStackedWidget(this);
    m_pPages->setObjectName(QStringLiteral("RibbonPages"));
    m_pPages->setFrameShape(QFrame::StyledPanel);
    column->addWidget(m_pPages);

    // Tab bar and page indexes match because addTab adds to both in the same order.
    connect(m_pTabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_pPages->setCurrentIndex(index);
        updateCommandUI();
    });
    // Minimized: a click on a tab opens its page, another click closes it.
    connect(m_pTabBar, &QTabBar::tabBarClicked, this, [this](int index) {
        if (!m_bMinimized || index < 0)
            return;
        // Opens when the pages are hidden or a tab other than the current one was clicked; a click
        // on the tab already open closes the pages.
        bool open = m_pPages->isHidden() || index != m_pTabBar->currentIndex();
        m_pPages->setVisible(open);
    });
    connect(m_pTabBar, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        // A double click on a tab toggles minimized in either mode.
        if (index >= 0)
            setMinimized(!m_bMinimized);
    });

    auto* timer = new QTimer(this);
    timer->setInterval(kUpdateIntervalMs);
    connect(timer, &QTimer::timeout, this, [this] {
        // Skips the refresh while hidden; showEvent catches up when the ribbon appears again.
        if (isVisible())
            updateCommandUI();
    });
    timer->start();
}

CRibbonBar::~CRibbonBar()
{
    // The controls outlive this body (QWidget deletes them later); cut their
    // ties to members that are gone by then.
    for (const auto& c : m_controls)
        disconnect(c.second, nullptr, this, nullptr);
    m_controls.clear();
    m_largeButtons.clear();
}

RibbonTab* CRibbonBar::addTab(const QString& caption)
{
    // The page is parented to the stack; index i in m_tabs, m_pPages and m_pTabBar always names
    // the same tab.
    auto* tab = new RibbonTab(this, caption, m_pPages);
    m_pPages->addWidget(tab);
    m_tabs.append(tab);
    m_pTabBar->addTab(caption);
    return tab;
}

int CRibbonBar::currentTab() const
{
    return m_pTabBar->currentIndex();
}

void CRibbonBar::setCurrentTab(int index)
{
    // Out-of-range indexes are ignored rather than passed to the tab bar.
    if (index >= 0 && index < m_tabs.size())
        m_pTabBar->setCurrentIndex(index);
}

QToolButton* CRibbonBar::addQuickAccessButton(int commandId, const QString& caption, const QIcon& icon)
{
    auto* button = new QToolButton(m_pQuickAccess->parentWidget());
    button->setText(caption);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    button->setAutoRaise(true);
    // Without an icon the caption text is shown instead.
    if (icon.isNull()) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        button->setIcon(icon);
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    m_pQuickAccess->addWidget(button);
    registerControl(commandId, button, false);
    return button;
}

void CRibbonBar::setApplicationMenu(QMenu* menu)
{
    m_pAppButton->setMenu(menu);
}

void CRibbonBar::setCommandEnabler(std::function<bool(int)> enabler)
{
    m_enabler = std::move(enabler);
    updateCommandUI();
}

void CRibbonBar::updateCommandUI()
{
    for (const auto& c : m_controls)
        c.second->setEnabled(m_enabler ? m_enabler(c.first) : true);
}

void CRibbonBar::setChecked(int commandId, bool checked)
{
    for (const auto& c : m_controls) {
        // Controls of the command that are not checkable, such as plain large buttons, are passed
        // over.
        if (c.first != commandId || !c.second->isCheckable())
            continue;
        // Blocks the button's own signals, such as toggled, while its state is set.
        QSignalBlocker block(c.second);
        c.second->setChecked(checked);
    }
}

bool CRibbonBar::isChecked(int commandId) const
{
    // The first checkable control of the command answers; with none, the result is false.
    for (const auto& c : m_controls)
        if (c.first == commandId && c.second->isCheckable())
            return c.second->isChecked();
    return false;
}

QList<QAbstractButton*> CRibbonBar::controls(int commandId) const
{
    QList<QAbstractButton*> found;
    for (const auto& c : m_controls)
        if (c.first == commandId)
            found.append(c.second);
    return found;
}

QByteArray CRibbonBar::saveState() const
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    // A fixed stream version keeps the saved bytes independent of the Qt version in use.
    out.setVersion(QDataStream::Qt_6_0);
    // Order: magic, version, tab index as qint32, minimized flag; restoreState reads the same
    // order.
    out << kStateMagic << kStateVersion << qint32(currentTab()) << m_bMinimized;
    return state;
}

bool CRibbonBar::restoreState(const QByteArray& state)
{
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    qint32 tab = -1;
    bool minimized = false;
    in >> magic >> version >> tab >> minimized;
    // Short or foreign data fails the status, magic or version check and leaves the ribbon
    // unchanged.
    if (in.status() != QDataStream::Ok || magic != kStateMagic || version != kStateVersion)
        return false;
    // A state saved while the ribbon had no tabs holds -1 and is refused, as is one naming a tab
    // this ribbon lacks.
    if (tab < 0 || tab >= m_tabs.size())
        return false;
    setCurrentTab(tab);
    setMinimized(minimized);
    return true;
}

void CRibbonBar::setMinimized(bool minimized)
{
    m_bMinimized = minimized;
    // Hides the whole page area; the tab row stays visible.
    m_pPages->setVisible(!minimized);
}

bool CRibbonBar::isMinimized() const
{
    return m_bMinimized;
}

int CRibbonBar::largeButtonHeight() const
{
    if (m_largeButtons.isEmpty())
        return 0;
    // Only the first registered large button is measured.
    QToolButton* button = m_largeButtons.first();
    // Before the first show the button has no laid-out height yet, so its size hint stands in.
    if (button->isVisible())
        return button->height();
    return button->sizeHint().height();
}

void CRibbonBar::setGroupAreaHeight(int height)
{
    // Zero or negative heights are ignored and the current height stays.
    if (height > 0)
        m_pPages->setFixedHeight(height);
}

void CRibbonBar::setLargeButtonWidth(int width)
{
    m_nLargeButtonWidth = width;
    // A non-positive width is still stored, so later large buttons get no fixed width, while
    // buttons fixed earlier keep theirs.
    if (width <= 0)
        return;
    for (QToolButton* button : m_largeButtons)
        button->setFixedWidth(width);
}

void CRibbonBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Refreshes at once, so a stale enabled state does not show until the next timer tick.
    updateCommandUI();
}

void CRibbonBar::registerControl(int commandId, QAbstractButton* control, bool large)
{
    // A command id may appear many times; each control gets its own entry, and every lookup walks
    // the whole list.
    m_controls.append({commandId, control});
    if (large) {
        // Only addLargeButton passes true, and it always passes a RibbonLargeButton, so the cast
        // holds.
        auto* button = static_cast<QToolButton*>(control);
        m_largeButtons.append(button);
        if (m_nLargeButtonWidth > 0)
            button->setFixedWidth(m_nLargeButtonWidth);
    }
    // Every click, including one that toggles a check box, emits the control's command id.
    connect(control, &QAbstractButton::clicked, this, [this, commandId] { emit commandTriggered(commandId); });
    // A control its owner deletes leaves the lists at once.
    connect(control, &QObject::destroyed, this, [this, control] {
        // Walks backwards so that removeAt does not skip the entry that slides into the freed
        // place; the pointer is only compared, never used.
        for (int i = m_controls.size() - 1; i >= 0; --i)
            if (m_controls[i].second == control)
                m_controls.removeAt(i);
        m_largeButtons.removeAll(static_cast<QToolButton*>(control));
    });
    // Takes the enabled state at once instead of waiting for the next update.
    control->setEnabled(m_enabler ? m_enabler(commandId) : true);
}

}  // namespace plat
