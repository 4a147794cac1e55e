// SPDX-License-Identifier: BSD-2-Clause
#pragma once

class QWidget;
class TPasswordEdit;

// Before Encrypt makes the password the only key to the text, and clears the
// history that could bring the text back: the prompt or an empty box is no
// password, and a masked password is typed once more, since a typo there
// would go unseen. A password the user has chosen to show is taken as it is.
// Returns whether Encrypt may go on; where it may not, the user has been
// told why (a cancelled confirmation needs no telling).
bool PasswordReadyForEncrypt(TPasswordEdit& box, QWidget* window);
