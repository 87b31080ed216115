/*
 * Builds status-bar panes that each show a bold caption beside a plain-text label, and keeps them
 * in a map keyed by id so later calls can find them. addCaptionPane creates the widgets and
 * records them. setPaneText changes the text and refreshes the accessible names through
 * updateAccessible. The lookup methods return an empty string or null for ids that are not in the
 * map. Panes are added as permanent widgets, so temporary status messages do not cover them.
 */
#include "platform/statusbar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace plat {

CCaptionStatusBar::CCaptionStatusBar(QWidget* parent) : QStatusBar(parent) {}

void CCaptionStatusBar::addCaptionPane(int id, const QString& caption, int width, QMargins padding)
{
    // A repeated id returns before any widget is made, so the first caption and its widgets stay.
    if (m_panes.contains(id))
        return;
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("StatusPane_%1").arg(id));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(padding);
    row->setSpacing(6);
    auto* captionLabel = new QLabel(caption, box);
    captionLabel->setAccessibleName(caption);
    QFont bold = captionLabel->font();
    bold.setBold(true);
    captionLabel->setFont(bold);
    auto* textLabel = new QLabel(box);
    textLabel->setObjectName(QStringLiteral("StatusPaneText_%1").arg(id));
    textLabel->setTextFormat(Qt::PlainText);
    // The Ignored horizontal policy lets long text be cut off instead of widening the pane past
    // its fixed width.
    textLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(captionLabel);
    row->addWidget(textLabel, 1);
    // A width of zero or less leaves the pane to take its size from its layout.
    if (width > 0)
        box->setFixedWidth(width);
    addPermanentWidget(box);
    Pane pane{box, captionLabel, textLabel};
    m_panes.insert(id, pane);
    // Run once at creation, so the pane's accessible name is the caption even before any text is
    // set.
    updateAccessible(pane);
}

void CCaptionStatusBar::setPaneText(int id, const QString& text)
{
    auto it = m_panes.find(id);
    if (it == m_panes.end())
        return;
    it->text->setText(text);
    // The tool tip repeats the text, so text cut off by the fixed width can still be read in full.
    it->text->setToolTip(text);
    updateAccessible(*it);
}

QString CCaptionStatusBar::paneText(int id) const
{
    auto it = m_panes.find(id);
    return it == m_panes.end() ? QString() : it->text->text();
}

QString CCaptionStatusBar::paneCaption(int id) const
{
    auto it = m_panes.find(id);
    return it == m_panes.end() ? QString() : it->caption->text();
}

QWidget* CCaptionStatusBar::paneWidget(int id) const
{
    auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->box;
}

void CCaptionStatusBar::updateAccessible(const Pane& pane)
{
    // A screen reader finds the pane by its caption and reads its text.
    pane.box->setAccessibleName(pane.caption->text());
    pane.box->setAccessibleDescription(pane.text->text());
    pane.text->setAccessibleName(pane.text->text());
}

}  // namespace plat
