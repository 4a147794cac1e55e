// SPDX-License-Identifier: BSD-2-Clause
#pragma once

class QApplication;

// What start-up sets for the whole application before the first window: its
// name, the program icon and the Tahoma window font, which dialogs use too;
// and that Qt's own dialogs keep no settings file.
void SetUpApplication(QApplication& application);

// Before the application object exists: Qt loads plugins only from the
// program's own folder, where the package puts them. On Windows Qt takes the
// folder above the program for its installation when that holds
// lib/libQt6Core.a, and would load any DLL in its plugins folder into the
// program. Elsewhere Qt's plugins stay where the system installed them.
void KeepPluginsInProgramFolder();

// Tahoma at a character height in pixels.
class QFont;
QFont TahomaFont(int pixelHeight);

// Makes Tahoma known to Qt when the system has none of its own: Debian's
// fonts-wine holds one in a folder that fontconfig does not scan.
void EnsureTahoma();
