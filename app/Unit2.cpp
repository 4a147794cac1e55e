#include "Unit2.h"

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("About Marrowleaf version 1.0"));
    setFixedSize(615, 539);
    // Closing only hides it; it must not keep the program alive either.
    setAttribute(Qt::WA_QuitOnClose, false);
}
