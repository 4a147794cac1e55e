// SPDX-License-Identifier: BSD-2-Clause
#pragma once

class QApplication;

// What start-up sets for the whole application before the first window: its
// name, the program icon and the Tahoma window font, which dialogs use too;
// and that Qt's own dialogs keep no settings file.
void SetUpApplication(QApplication& application);

// Tahoma at a character height in pixels.
class QFont;
QFont TahomaFont(int pixelHeight);

// Makes Tahoma known to Qt when the system has none of its own: Debian's
// fonts-wine holds one in a folder that fontconfig does not scan.
void EnsureTahoma();
