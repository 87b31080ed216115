// Internal to the platform layer: the large ribbon button, which shows its
// caption on two lines when the button is too narrow for one, as ribbon
// buttons do, instead of eliding it.
#pragma once

#include <QString>
#include <QToolButton>

#include <functional>

namespace plat {
namespace detail {

// Splits caption into two lines ("a\nb") when widthOf(caption) exceeds
// available: at the blank that gives the narrowest result, or, without
// blanks (Chinese text), between the characters that do. Returns caption
// unchanged when it fits or has fewer than two characters.
QString SplitCaption(const QString& caption, const std::function<int(const QString&)>& widthOf, int available);

class RibbonLargeButton : public QToolButton {
    Q_OBJECT
public:
    explicit RibbonLargeButton(QWidget* parent = nullptr);
    // Room for an icon and two lines of caption.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The caption as painted now (with a line break when it is split).
    QString displayedCaption() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace detail
}  // namespace plat
