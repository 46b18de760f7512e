#pragma once
// The texts of the "帮助" menu: the practical help and the licence agreement. Lines end in a
// carriage return, as the message box layer expects.

#include <QString>

class QWidget;

QString HelpText();
QString LicenceAgreementText();

// Message boxes owned by `owner`, titled "帮助" and "软件许可协议".
void ShowHelp(QWidget* owner);
void ShowLicenceAgreement(QWidget* owner);
