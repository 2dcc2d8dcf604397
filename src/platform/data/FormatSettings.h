#pragma once
// Number and date formatting conventions of the session (Brazilian by default).

#include <QChar>
#include <QString>

namespace platform::data {

struct FormatSettings {
    QChar decimalSeparator = ',';
    QChar thousandSeparator = '.';
    QString shortDateFormat = "dd/mm/yyyy";
    QString longTimeFormat = "hh:nn:ss";
};

FormatSettings& formatSettings();

}  // namespace platform::data
