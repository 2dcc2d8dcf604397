#pragma once
// Oracle's built-in SQL functions, registered on a SQLite connection, and the date and
// number text conversions behind them. Dates are day numbers since 1899-12-30 with the
// time of day as the fraction. NLS conventions are Brazil's: decimal ',' and group '.'
// for the D and G format elements, Portuguese month and day names.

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

// The text Oracle gives a number converted implicitly: 2.5, .5, -3, 1234567.
std::string numberText(double v);
// Lenient numeric text: either ',' or '.' as the decimal separator.
bool parseNumber(std::string_view text, double& out);

// TO_CHAR with a number format ('FM999G990D00') or a date format ('DD/MM/YYYY HH24:MI').
std::string formatNumber(double v, std::string_view mask);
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

void registerFunctions(sqlite3* db);

}  // namespace platform::data::sqlite::oracle
