// The sequence motion information list (window 331), the client of pane
// 40006 "序列运动信息". Every read of the running sequence's progress adds one
// numbered row; the context menu saves the rows as CSV ("保存信息") or clears
// them ("清除信息").
#pragma once

#include <QStringList>
#include <QTreeWidget>

#include "zorvrecords.h"

class CSerMotStatPane : public QTreeWidget {
    Q_OBJECT
public:
    // More rows than this and the next read starts the list anew.
    static constexpr int kMaxRowCounter = 10000;

    explicit CSerMotStatPane(QWidget* parent = nullptr);

    // Adds the row for one progress record, numbered by the row counter.
    void AddSerMotStatus(const SerMotStatus& status);
    // Runs one command of the context menu (33144 save, 33145 clear).
    void OnCommand(int commandId);

    int RowCounter() const { return m_nRowCounter; }
    // The texts of a row as the file holds them (SerMotRowTexts).
    QStringList RowTexts(int row) const;
    QList<QStringList> AllRows() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnClear();
    void OnSave();

    int m_nRowCounter = 0;
};
