#include "editors/downloadprogressdlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "resource.h"

CDownloadProgressDlg::CDownloadProgressDlg(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DownloadProgressDlg"));
    setProperty("dialogId", res::IDD_DOWNLOAD_PROGRESS);
    setAccessibleName(Text());
    // It lies over the editor's controls: an opaque, raised panel.
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);

    m_pText = new QLabel(Text(), this);
    m_pText->setAccessibleName(Text());

    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("ctl%1").arg(res::IDC_DOWNLOAD_PROGRESS));
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    // The bar has no caption of its own; the text above it says what it is.
    m_pProgress->setAccessibleName(Text());
    m_pText->setBuddy(m_pProgress);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(m_pText);
    layout->addWidget(m_pProgress);
    setMinimumWidth(300);
    resize(sizeHint().expandedTo(QSize(300, 0)));
    hide();
}

QString CDownloadProgressDlg::Text()
{
    return tr("正在下载。已暂停读取状态信息。");
}

void CDownloadProgressDlg::ShowProgress(int lower, int upper)
{
    if (lower >= upper) {
        lower = 0;
        upper = 100;
    }
    m_nStep = 1;
    m_pProgress->setRange(lower, upper);
    m_pProgress->setValue(lower);
    adjustSize();
    CentreOverParent();
    raise();
    show();
    // The caller's loop keeps the event loop from running: paint now.
    repaint();
}

void CDownloadProgressDlg::SetPos(int pos)
{
    pos = qBound(m_pProgress->minimum(), pos, m_pProgress->maximum());
    if (pos == m_pProgress->value())
        return;
    m_pProgress->setValue(pos);
    // QProgressBar repaints by itself only when the shown percentage moves;
    // a busy loop gets every change on screen.
    m_pProgress->repaint();
}

void CDownloadProgressDlg::SetStep(int step)
{
    m_nStep = step;
}

void CDownloadProgressDlg::StepIt()
{
    // In 64 bits, so a large step near the top cannot overflow.
    const qint64 next = qint64(m_pProgress->value()) + m_nStep;
    const qint64 lower = m_pProgress->minimum();
    const qint64 upper = m_pProgress->maximum();
    SetPos(static_cast<int>(qBound(lower, next, upper)));
}

void CDownloadProgressDlg::HideProgress()
{
    hide();
    if (QWidget* parent = parentWidget())
        parent->repaint();
}

int CDownloadProgressDlg::Pos() const
{
    return m_pProgress->value();
}

void CDownloadProgressDlg::CentreOverParent()
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return;
    // Centred in the parent's client area; kept inside it when the parent is
    // the smaller one, so the text stays readable.
    const int x = qMax(0, (parent->width() - width()) / 2);
    const int y = qMax(0, (parent->height() - height()) / 2);
    move(x, y);
}
