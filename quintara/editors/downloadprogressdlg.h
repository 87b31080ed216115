// The download progress dialog (dialog 326): the fixed text
// "正在下载。已暂停读取状态信息。" over a progress bar (1053), without a
// caption. A table editor makes one as a hidden child of itself when it is
// created and shows it centred over itself while it downloads a table.
//
// The download runs as a loop on the user-interface thread, which processes
// no events meanwhile; so every call below paints at once instead of
// waiting for the event loop.
//
//     m_pProgressDlg->ShowProgress(0, n);        // or the default 0-100
//     for (int i = 0; i < n; ++i) {
//         ... download item i ...
//         m_pProgressDlg->StepIt();               // or SetPos((i + 1) * 100 / n)
//     }
//     m_pProgressDlg->HideProgress();
#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

class CDownloadProgressDlg : public QFrame {
    Q_OBJECT
public:
    // Created hidden, as a child of parent (the editor it is shown over).
    explicit CDownloadProgressDlg(QWidget* parent);

    // The fixed text above the bar.
    static QString Text();  // "正在下载。已暂停读取状态信息。"

    // Sets the range (lower < upper; otherwise 0-100), puts the bar at lower
    // and the step at 1, centres the dialog over its parent, raises and
    // shows it, and paints it at once.
    void ShowProgress(int lower = 0, int upper = 100);
    // Moves the bar to pos (clamped to the range) and paints it at once.
    void SetPos(int pos);
    // The amount StepIt adds (1 after ShowProgress).
    void SetStep(int step);
    // Advances the bar by the step, stopping at the upper end.
    void StepIt();
    // Hides the dialog; the parent repaints what it covered.
    void HideProgress();

    int Pos() const;
    QProgressBar* ProgressBar() const { return m_pProgress; }

private:
    void CentreOverParent();

    QLabel* m_pText = nullptr;
    QProgressBar* m_pProgress = nullptr;
    int m_nStep = 1;
};
