#pragma once
// Oracle's built-in SQL functions, registered on a SQLite connection, and the date and
// number text conversions behind them. Dates are day numbers since 1899-12-30 with the
// time of day as the fraction. Month and day names are Portuguese; the decimal mark and the
// group separator are the session's NLS_NUMERIC_CHARACTERS, Brazil's ",." unless changed.

#include <string>
#include <string_view>

struct sqlite3;

namespace platform::data::sqlite::oracle {

struct Civil {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    int weekday = 6;   // 0 Sunday .. 6 Saturday
};

double dayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
Civil civil(double days);           // rounded to the second
double now();                       // local date and time, whole seconds
int daysInMonth(int year, int month);

// NLS_NUMERIC_CHARACTERS: the decimal mark, then the group separator.
struct NumericCharacters {
    char decimal = ',';
    char group = '.';
};

// The text Oracle gives a number converted implicitly: 2,5, ,5, -3, 1234567 with a decimal
// ',' (the default mark '.' is the one SQL literals take).
std::string numberText(double v, char decimal = '.');
// Numeric text as Oracle converts it implicitly: blanks around, a sign, digits, `decimal`
// as the only decimal mark, an exponent. False for anything else.
bool parseNumber(std::string_view text, char decimal, double& out);

// Rounded to 15 significant digits: within them the driver's arithmetic gives Oracle's
// decimal results (0.1 + 0.2 is 0.3), where binary doubles leave residues.
double decimal15(double v);

// TO_CHAR with a number format ('FM999G990D00') or a date format ('DD/MM/YYYY HH24:MI').
std::string formatNumber(double v, std::string_view mask, const NumericCharacters& nls = {});
std::string formatDate(double days, std::string_view mask);
bool isNumberMask(std::string_view mask);
// TO_DATE; an empty mask accepts DD/MM/YYYY[ HH24:MI[:SS]] and YYYY-MM-DD[ HH24:MI[:SS]].
double parseDate(std::string_view text, std::string_view mask);
// Parses an ISO date text ("2026-02-01 10:00:00") a date column might hold.
bool parseIsoDate(std::string_view text, double& days);

// Half away from zero, as Oracle's ROUND; digits may be negative.
double roundNumber(double v, int digits);
double truncNumber(double v, int digits);
double truncDate(double days, std::string_view unit);
double roundDate(double days, std::string_view unit);
double addMonths(double days, int months);

// The functions read the numeric characters through `nls`, which must outlive the
// connection; without it they use Brazil's.
void registerFunctions(sqlite3* db, const NumericCharacters* nls = nullptr);

}  // namespace platform::data::sqlite::oracle
