// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QHash>
#include <QKeyEvent>
#include <QTest>

// Presses a key script on a widget: "Left", "S+Right" (Shift), "C+Home"
// (Ctrl), "CS+Z", "t:text" to type, "ca:@" for text typed with Ctrl+Alt
// (AltGr on Windows) and "c:q" for a letter with Ctrl alone.
inline void Press(QWidget* widget, const QString& script)
{
    // Key names are matched whole and by case. The letters listed are the ones a script can press
    // by name; another letter with Ctrl alone needs "c:".
    static const QHash<QString, Qt::Key> keys { { "Left", Qt::Key_Left }, { "Right", Qt::Key_Right },
        { "Up", Qt::Key_Up }, { "Down", Qt::Key_Down }, { "Home", Qt::Key_Home }, { "End", Qt::Key_End },
        { "PgUp", Qt::Key_PageUp }, { "PgDn", Qt::Key_PageDown }, { "BS", Qt::Key_Backspace },
        { "Del", Qt::Key_Delete }, { "Enter", Qt::Key_Return }, { "A", Qt::Key_A }, { "C", Qt::Key_C },
        { "V", Qt::Key_V }, { "X", Qt::Key_X }, { "Y", Qt::Key_Y }, { "Z", Qt::Key_Z } };
    // Tokens end at a space, so typed text cannot hold one: "t:a b" would type "a" and then look
    // for a key named "b".
    for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1String("t:"))) {
            QTest::keyClicks(widget, token.mid(2));
            continue;
        }
        if (token.startsWith(QLatin1String("ca:")) || token.startsWith(QLatin1String("c:"))) {
            // The first colon ends either prefix: "ca:@" gives "@" and "c:q" gives "q".
            const QString text = token.mid(token.indexOf(u':') + 1);
            const Qt::KeyboardModifiers modifiers = token.startsWith(QLatin1String("ca:"))
                ? Qt::ControlModifier | Qt::AltModifier
                : Qt::KeyboardModifiers(Qt::ControlModifier);
            // The event names no key, so the widget has just the text and the modifiers to tell
            // typing from a shortcut.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, modifiers, text);
            QApplication::sendEvent(widget, &press);
            continue;
        }
        Qt::KeyboardModifiers modifiers;
        QString key = token;
        const qsizetype plus = token.indexOf(u'+');
        // Without a plus the index is -1 and the whole token is the key. "CS+Z" has it at 2: "CS"
        // sets both modifiers and "Z" is the key.
        if (plus > 0) {
            if (token.left(plus).contains(u'C'))
                modifiers |= Qt::ControlModifier;
            if (token.left(plus).contains(u'S'))
                modifiers |= Qt::ShiftModifier;
            key = token.mid(plus + 1);
        }
        // An unknown name fails the test and leaves Press here, with the rest of the script not
        // pressed.
        QVERIFY2(keys.contains(key), qPrintable(token));
        QTest::keyClick(widget, keys[key], modifiers);
    }
}
