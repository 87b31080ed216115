// A status bar whose panes show a caption before their text, e.g.
// "状态: 设备断开，重新连接".
#pragma once

#include <QMap>
#include <QMargins>
#include <QStatusBar>
#include <QString>

class QLabel;

namespace plat {

class CCaptionStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CCaptionStatusBar(QWidget* parent = nullptr);

    // Adds a permanent pane of the given fixed width (pixels, padding
    // included) with the caption and an empty text. Adding an id twice
    // replaces nothing and is ignored.
    void addCaptionPane(int id, const QString& caption, int width, QMargins padding);
    // Sets the text of pane id; unknown ids are ignored.
    void setPaneText(int id, const QString& text);
    // Returns the text of pane id ("" for unknown ids).
    QString paneText(int id) const;
    QString paneCaption(int id) const;
    // The widget of pane id (nullptr for unknown ids), for tests and layout.
    QWidget* paneWidget(int id) const;

private:
    struct Pane {
        QWidget* box;
        QLabel* caption;
        QLabel* text;
    };
    void updateAccessible(const Pane& pane);
    QMap<int, Pane> m_panes;
};

}  // namespace plat
