#pragma once

#include <QWidget>

// The About window: created hidden, shown by the main window's About button,
// hidden again when closed.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};
