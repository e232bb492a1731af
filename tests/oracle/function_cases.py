#!/usr/bin/python3
"""Formula cases computed by scorvane and by LibreOffice, compared cell by cell.

  function_cases.py make CASES.xlsx          the cases (no stored results), by openpyxl
  function_cases.py compare LO.xlsx OURS.tsv  LibreOffice's results against scorvane calc's

Sheet 数据 holds the inputs (numbers, text, blanks, booleans, an error, dates, a
matrix); sheet 公式 has one formula per row in column A and its text in column B.
"""
import datetime
import re
import sys

import openpyxl

# Functions stored with the prefix of the file format's later editions.
FUTURE = {
    "AGGREGATE", "CEILING.MATH", "FLOOR.MATH", "CONCAT", "TEXTJOIN", "IFS", "IFNA", "SWITCH",
    "XOR", "MAXIFS", "MINIFS", "XLOOKUP", "XMATCH", "RANK.EQ", "RANK.AVG", "STDEV.S", "STDEV.P",
    "VAR.S", "VAR.P", "PERCENTILE.INC", "PERCENTILE.EXC", "QUARTILE.INC", "QUARTILE.EXC",
    "MODE.SNGL", "NORM.DIST", "NORM.S.DIST", "NORM.INV", "DAYS", "ISOWEEKNUM", "ISFORMULA",
    "NUMBERVALUE", "UNICHAR", "UNICODE", "PERCENTRANK.INC", "COVARIANCE.P", "COVARIANCE.S",
    "CEILING.PRECISE", "FLOOR.PRECISE",
}

CASES = [
    # math and trigonometry
    "ABS(-2.5)", "SIGN(-3)", "SIGN(数据!C3)", "INT(-2.5)", "TRUNC(-2.567,2)", "TRUNC(2.5)",
    "MOD(-7,3)", "MOD(7,-3)", "MOD(5,0)", "QUOTIENT(-7,2)", "QUOTIENT(1,0)",
    "CEILING(2.5,1)", "CEILING(-2.5,2)", "CEILING(-2.5,-2)", "CEILING(2.5,-1)", "CEILING(0.3,0.1)",
    "CEILING.MATH(-2.5)", "CEILING.MATH(-2.5,2,1)", "CEILING.MATH(6.7,-2)",
    "FLOOR(2.5,1)", "FLOOR(-2.5,2)", "FLOOR(-2.5,-2)", "FLOOR(2.5,0)", "FLOOR(0.7,0.1)",
    "FLOOR.MATH(-2.5)", "FLOOR.MATH(-2.5,2,1)", "FLOOR.MATH(6.7,3)",
    "MROUND(10,3)", "MROUND(-10,-3)", "MROUND(10,-3)", "MROUND(1.3,0.2)",
    "EVEN(1.5)", "EVEN(-1)", "EVEN(0)", "ODD(1.5)", "ODD(2)", "ODD(-2)", "ODD(0)",
    "SQRT(16)", "SQRT(-1)", "SQRTPI(2)", "POWER(2,10)", "POWER(0,0)", "POWER(-8,1/3)",
    "EXP(1)", "LN(10)", "LN(0)", "LOG(8,2)", "LOG(100)", "LOG(10,1)", "LOG10(0.001)",
    "PI()", "SIN(PI()/6)", "COS(1)", "TAN(0.5)", "ASIN(0.5)", "ASIN(2)", "ACOS(-1)", "ATAN(1)",
    "ATAN2(1,1)", "ATAN2(-1,0)", "ATAN2(0,0)", "SINH(1)", "COSH(1)", "TANH(0.5)", "ASINH(1)",
    "ACOSH(1)", "ACOSH(0.5)", "ATANH(0.5)", "ATANH(1)", "RADIANS(180)", "DEGREES(PI())",
    "FACT(5)", "FACT(5.9)", "FACT(-1)", "FACT(0)", "FACTDOUBLE(7)", "FACTDOUBLE(6)",
    "COMBIN(10,3)", "COMBIN(3,5)", "COMBIN(52,5)", "PERMUT(10,3)", "PERMUT(5,0)",
    "GCD(24,36,60)", "GCD(0,5)", "GCD(-1,2)", "LCM(4,6,10)", "LCM(0,3)",
    "PRODUCT(数据!A1:A5)", "SUMSQ(数据!A1:A4,2)", "SUMX2MY2(数据!A1:A5,数据!B1:B5)",
    "SUMX2PY2(数据!A1:A5,数据!B1:B5)", "SUMXMY2(数据!A1:A5,数据!B1:B5)",
    "SUMX2MY2(数据!A1:A5,数据!B1:B4)",
    "SUMPRODUCT(MMULT(数据!G1:I3,数据!G1:I3))", "MDETERM(数据!G1:I3)",
    "SUMPRODUCT(MINVERSE(数据!G1:I3))", "INDEX(MINVERSE(数据!G1:I3),2,2)",
    "INDEX(TRANSPOSE(数据!G1:I2),3,1)", "MDETERM(数据!G1:H3)", "MMULT(数据!G1:I3,数据!A1:B2)",
    "ROUND(2.345,2)", "ROUNDUP(-2.341,2)", "ROUNDDOWN(2.349,1)",
    "RANDBETWEEN(5,5)",
    # statistics
    "MEDIAN(数据!A1:A10)", "MODE(数据!A1:A10)", "MODE.SNGL(数据!B1:B10)", "MODE(1,2,3)",
    "LARGE(数据!A1:A10,3)", "SMALL(数据!A1:A10,11)", "PERCENTILE(数据!A1:A10,0.3)",
    "PERCENTILE.INC(数据!A1:A10,1)", "PERCENTILE.EXC(数据!A1:A10,0.3)",
    "PERCENTILE.EXC(数据!A1:A10,0.05)", "PERCENTILE(数据!A1:A10,1.5)",
    "QUARTILE(数据!A1:A10,1)", "QUARTILE.INC(数据!A1:A10,3)", "QUARTILE.EXC(数据!A1:A10,1)",
    "QUARTILE(数据!A1:A10,5)", "PERCENTRANK(数据!A1:A10,4)", "PERCENTRANK(数据!A1:A10,4.5)",
    "PERCENTRANK(数据!A1:A10,5,2)", "PERCENTRANK(数据!A1:A10,10)",
    "PERCENTRANK.INC(数据!A1:A10,1)", "RANK.EQ(5,数据!A1:A10)", "RANK.AVG(5,数据!A1:A10)",
    "RANK.AVG(1,数据!A1:A10,1)", "RANK.EQ(7,数据!A1:A10)", "VAR(数据!A1:A10)",
    "VARP(数据!A1:A10)", "VAR.S(数据!B1:B10)", "VAR.P(数据!B1:B10)", "VAR(1)",
    "STDEV(数据!A1:A10)", "STDEVP(数据!A1:A10)", "STDEV.S(数据!B1:B10)", "STDEV.P(数据!B1:B10)",
    "STDEVA(数据!D1:D5)", "VARA(数据!D1:D5)", "STDEVA(数据!C1:C5)", "AVEDEV(数据!A1:A10)",
    "DEVSQ(数据!A1:A10)", "AVERAGEA(数据!D1:D5)", "AVERAGEA(数据!C1:C5)", "MAXA(数据!D1:D5)",
    "MINA(数据!D1:D5)", "MAXA(数据!C1:C5)", "MAXIFS(数据!A1:A10,数据!B1:B10,\">2\")",
    "MINIFS(数据!A1:A10,数据!B1:B10,8)", "MAXIFS(数据!A1:A10,数据!B1:B10,99)",
    "MINIFS(数据!A1:A10,数据!B1:B10,\">1\",数据!A1:A10,\"<6\")", "COUNTBLANK(数据!C1:C5)",
    "SUM(FREQUENCY(数据!A1:A10,数据!F1:F3))", "INDEX(FREQUENCY(数据!A1:A10,{5,2,8}),1)",
    "INDEX(FREQUENCY(数据!A1:A10,{5,2,8}),2)", "INDEX(FREQUENCY(数据!A1:A10,{5,2,8}),4)",
    "CORREL(数据!A1:A10,数据!B1:B10)", "PEARSON(数据!A1:A10,数据!B1:B10)",
    "SLOPE(数据!B1:B10,数据!A1:A10)", "INTERCEPT(数据!B1:B10,数据!A1:A10)",
    "FORECAST(4,数据!B1:B10,数据!A1:A10)", "CORREL(数据!A1:A3,数据!A1:A4)",
    "SLOPE(数据!A1:A2,数据!D1:D2)", "STANDARDIZE(42,40,1.5)", "STANDARDIZE(1,0,0)",
    "NORM.DIST(42,40,1.5,TRUE)", "NORM.DIST(42,40,1.5,FALSE)", "NORM.S.DIST(1.333,TRUE)",
    "NORM.S.DIST(0.5,FALSE)", "NORM.INV(0.908789,40,1.5)", "NORM.INV(0.001,0,1)",
    "NORM.INV(1,0,1)", "NORMSDIST(-1)", "NORMSINV(0.975)", "NORMDIST(1,0,1,TRUE)",
    "SUBTOTAL(9,数据!A1:A10)", "SUBTOTAL(1,数据!A1:A10)", "SUBTOTAL(2,数据!C1:D5)",
    "SUBTOTAL(3,数据!C1:D5)", "SUBTOTAL(4,数据!A1:B10)", "SUBTOTAL(7,数据!A1:A10)",
    "SUBTOTAL(109,数据!A1:A10)", "SUBTOTAL(9,数据!K1:K4)", "SUBTOTAL(12,数据!A1:A10)",
    "AGGREGATE(9,6,数据!E1:E2,数据!A1:A3)", "AGGREGATE(9,0,数据!E1:E2)",
    "AGGREGATE(14,6,数据!A1:A10,2)", "AGGREGATE(15,6,数据!A1:A10,3)",
    "AGGREGATE(12,6,数据!A1:A10)", "AGGREGATE(16,6,数据!A1:A10,0.3)",
    "AGGREGATE(17,6,数据!A1:A10,1)", "AGGREGATE(19,6,数据!A1:A10,1)",
    "AGGREGATE(4,2,数据!A1:A10,数据!E1)",
    # text
    "SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", "SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)",
    "SUBSTITUTE(\"abc\",\"\",\"x\")", "SUBSTITUTE(\"aaa\",\"a\",\"b\",0)",
    "REPLACE(\"abcdef\",2,3,\"XY\")", "REPLACE(\"高一一班\",3,1,\"二\")", "REPLACE(\"abc\",9,1,\"z\")",
    "REPT(\"ab\",3)", "REPT(\"x\",-1)", "FIND(\"b\",\"abcb\")", "FIND(\"B\",\"abcb\")",
    "FIND(\"b\",\"abcb\",3)", "FIND(\"\",\"abc\")", "FIND(\"班\",\"高一(1)班\")",
    "SEARCH(\"B\",\"abcb\")", "SEARCH(\"b?b\",\"abcb\")", "SEARCH(\"c*\",\"abcb\")",
    "SEARCH(\"~*\",\"a*b\")", "SEARCH(\"z\",\"abc\")", "SEARCH(\"a\",\"abc\",0)",
    "LOWER(\"AbC\")", "UPPER(\"abc中\")", "PROPER(\"hello wORLD-foo bar2x\")",
    "TRIM(\"  a   b  \")", "CLEAN(\"a\"&CHAR(9)&\"b\")", "CHAR(65)", "CHAR(0)", "CODE(\"A\")",
    "CODE(\"\")", "UNICHAR(20013)", "UNICODE(\"中\")", "UNICHAR(0)", "EXACT(\"a\",\"A\")",
    "EXACT(\"a\",\"a\")", "VALUE(\"1,234.5\")", "VALUE(\"12%\")", "VALUE(\"$1,000\")",
    "VALUE(\"2024-03-01\")", "VALUE(\"12:00\")", "VALUE(\"abc\")", "VALUE(\"\")",
    "NUMBERVALUE(\"1.234,5\",\",\",\".\")", "NUMBERVALUE(\"12%\")", "NUMBERVALUE(\" 1 000 \")",
    "NUMBERVALUE(\"1,2\",\",\",\",\")", "T(\"a\")", "T(1)", "N(\"a\")", "CONCAT(数据!C1:C2,1,TRUE)",
    "CONCAT(数据!A1:B2)", "TEXTJOIN(\"-\",TRUE,数据!C1:C4)", "TEXTJOIN(\"-\",FALSE,数据!C1:C4)",
    "TEXTJOIN(\", \",TRUE,\"a\",\"\",\"b\")", "LEN(\"高一(1)班\")", "LEFT(\"高一(1)班\",2)",
    "RIGHT(\"abc\",5)", "MID(\"高一(1)班\",3,3)", "MID(\"abc\",0,1)", "FIXED(1234.567,1)",
    "FIXED(-1234.567,-2,TRUE)", "CONCATENATE(\"a\",1,TRUE)", "DOLLAR(1234.567)", "RMB(1234.567)", "LENB(\"高一a\")",
    "LEFTB(\"高一a\",3)", "RIGHTB(\"高一a\",3)", "MIDB(\"高一a\",3,3)",
    # lookup and reference
    "HLOOKUP(7,数据!A1:B10,1)", "XLOOKUP(8,数据!B1:B10,数据!A1:A10)",
    "XLOOKUP(8,数据!B1:B10,数据!A1:A10,0,0,-1)", "XLOOKUP(5,数据!B1:B10,数据!A1:A10,\"无\")",
    "XLOOKUP(5,数据!B1:B10,数据!A1:A10)", "XLOOKUP(5,数据!B1:B10,数据!A1:A10,,-1)",
    "XLOOKUP(5,数据!B1:B10,数据!A1:A10,,1)", "XLOOKUP(\"b*\",数据!C1:C4,数据!A1:A4,,2)",
    "SUM(XLOOKUP(1,数据!G1:G3,数据!G1:I3))", "XMATCH(8,数据!B1:B10)", "XMATCH(8,数据!B1:B10,0,-1)",
    "XMATCH(3,数据!B1:B10,1)", "XMATCH(3,数据!B1:B10,-1)", "XMATCH(\"?anana\",数据!C1:C4,2)",
    "XMATCH(99,数据!B1:B10)", "LOOKUP(4,数据!F1:F3)", "LOOKUP(45356,数据!F1:F3,数据!A1:A3)",
    "LOOKUP(2,1/(数据!B1:B10=8),数据!A1:A10)", "LOOKUP(1,数据!F1:F3)", "LOOKUP(5,数据!G1:I3)",
    "INDEX(数据!A1:B10,3,2)", "INDEX(数据!A1:B10,0,2)", "SUM(INDEX(数据!A1:B10,0,2))",
    "INDEX(数据!A1:B10,11,1)", "INDEX({1,2;3,4},2,1)", "MATCH(4,数据!A1:A10,0)",
    "MATCH(\"b*\",数据!C1:C4,0)", "MATCH(5,{1,3,5,7},1)", "MATCH(6,{9,7,5,3},-1)",
    "MATCH(0,数据!A1:A10,1)", "SUM(OFFSET(数据!A1,1,0,3,1))", "OFFSET(数据!A1,2,1)",
"OFFSET(数据!A1,-1,0)", "INDIRECT(\"数据!A3\")",
    "INDIRECT(\"数据!R3C2\",FALSE)", "SUM(INDIRECT(\"数据!A1:A3\"))", "CHOOSE(2,\"a\",\"b\")",
    "CHOOSE(3,1,2)", "ADDRESS(2,3)", "ADDRESS(2,3,2)", "ADDRESS(2,3,3,FALSE)", "ADDRESS(2,3,4,FALSE)",
    "ADDRESS(1,1,1,TRUE,\"高一(1)班\")", "ADDRESS(0,1)", "ROW(数据!C7)", "COLUMN(数据!C7)",
    "ROWS(数据!A1:B10)", "COLUMNS(数据!A1:B10)", "AREAS(数据!A1:B10)", "SUMPRODUCT(ROW(数据!A1:A3))",
    # TEXT and number formats
    "TEXT(12,\"[DBNum1][$-804]General\")", "TEXT(105,\"[DBNum1][$-804]General\")",
    "TEXT(1200,\"[DBNum1][$-804]General\")", "TEXT(10005,\"[DBNum1][$-804]General\")",
    "TEXT(123456789,\"[DBNum1][$-804]General\")", "TEXT(3.25,\"[DBNum1][$-804]General\")",
    "TEXT(0,\"[DBNum1][$-804]General\")", "TEXT(12,\"[DBNum2][$-804]General\")",
    "TEXT(1234,\"[DBNum2][$-804]General\")", "TEXT(45652,\"[DBNum1][$-804]yyyy\"\"年\"\"m\"\"月\"\"d\"\"日\"\"\")",
    "TEXT(45352,\"yyyy\"\"年\"\"m\"\"月\"\"d\"\"日\"\"\")", "TEXT(45352,\"[$-804]aaaa\")",
    "TEXT(1234.5,\"#,##0.00\")", "TEXT(1234567,\"#,##0,\")", "TEXT(0.256,\"0.0%\")",
    "TEXT(50,\"[>10]\"\"大\"\";[<0]\"\"负\"\";\"\"小\"\"\")", "TEXT(5,\"[>10]0.0;0\")", "TEXT(1.75,\"[h]:mm\")",
    "TEXT(0.0625,\"[s]\")", "TEXT(0.75,\"h:mm AM/PM\")", "TEXT(2.5,\"# ?/?\")",
    "TEXT(0.3333,\"# ??/??\")", "TEXT(12345,\"0.00E+000\")", "TEXT(0.00012,\"0.0E+0\")",
    "TEXT(\"abc\",\"\"\"<\"\"@\"\">\"\"\")", "TEXT(5,\"\\#0\")", "TEXT(5,\"0_)\")",
    "TEXT(-5,\"0;(0)\")", "TEXT(0,\"0;-0;\"\"零\"\"\")", "TEXT(45352.5,\"yyyy-mm-dd hh:mm:ss\")",
    # more that users write
    "COVARIANCE.P(数据!A1:A10,数据!B1:B10)", "COVARIANCE.S(数据!A1:A10,数据!B1:B10)",
    "COVAR(数据!A1:A10,数据!B1:B10)", "RSQ(数据!B1:B10,数据!A1:A10)", "GEOMEAN(数据!A1:A10)",
    "HARMEAN(数据!A1:A10)", "GEOMEAN(数据!J1:J5)", "TRIMMEAN(数据!A1:A10,0.2)",
    "TRIMMEAN(数据!A1:A10,0.25)", "CEILING.PRECISE(-2.5,2)", "ISO.CEILING(2.1)",
    "FLOOR.PRECISE(-2.5,2)", "SLN(10000,1000,5)", "SYD(10000,1000,5,2)", "EFFECT(0.05,12)",
    "NOMINAL(0.05,12)", "EFFECT(0,4)", "HYPERLINK(\"http://example.org\",\"链接\")",
    "HYPERLINK(\"http://example.org\")",
    # references across sheets
    "SUM(甲:丙!B2)", "SUM(甲:丙!B2:C3)", "AVERAGE(甲:丙!B2:C3)", "COUNT(甲:丙!A1:C3)",
    "COUNTA(甲:丙!A1:C3)", "MAX(甲:丙!C3)", "MIN(乙:丙!B2:C3)", "PRODUCT(甲:乙!B2)",
    "SUM(丙:甲!B2)", "STDEV(甲:丙!B2:C2)", "SUM(甲:丙!B2,数据!A1)",
    # logical and information
    "IFNA(NA(),1)", "IFNA(1/0,1)", "IFS(1>2,\"a\",2>1,\"b\")", "IFS(FALSE,1)",
    "SWITCH(2,1,\"one\",2,\"two\")", "SWITCH(3,1,\"one\",\"none\")", "SWITCH(3,1,\"one\")",
    "XOR(TRUE,FALSE,TRUE)", "XOR(1,0)", "AND(数据!A1:A3)", "OR(数据!C1:C2)",
    "ISREF(数据!A1)", "ISREF(1)", "ISNONTEXT(数据!C3)", "ISNONTEXT(\"a\")", "ISEVEN(-2.5)",
    "ISODD(3)", "ISODD(数据!C3)", "ISFORMULA(数据!E1)", "ISFORMULA(数据!A1)",
    "ERROR.TYPE(1/0)", "ERROR.TYPE(NA())", "ERROR.TYPE(1)", "TYPE(1)", "TYPE(\"a\")",
    "TYPE(TRUE)", "TYPE(1/0)", "TYPE(数据!A1:A2)", "ISERR(NA())", "ISERR(1/0)", "N(TRUE)",
    "N(\"7\")", "N(数据!A1)", "CELL(\"row\",数据!B7)", "CELL(\"col\",数据!C2)",
    "CELL(\"address\",B7)", "CELL(\"contents\",数据!A2)", "CELL(\"type\",数据!C1)",
    "CELL(\"type\",数据!C3)", "CELL(\"type\",数据!A1)",
    # date and time
    "DATE(2024,2,29)", "DATE(2024,14,1)", "DATE(2024,1,0)", "DATE(99,1,1)", "DATE(2024,-1,15)",
    "TIME(12,30,0)", "TIME(25,0,0)", "TIME(0,-1,0)", "DATEVALUE(\"2024-03-01\")",
    "DATEVALUE(\"2024/3/1\")", "DATEVALUE(\"2024年3月1日\")", "DATEVALUE(\"x\")",
    "TIMEVALUE(\"8:30 PM\")", "TIMEVALUE(\"13:45:30\")", "YEAR(45352)", "MONTH(45352)",
    "DAY(45352)", "YEAR(\"2023-12-31\")", "DAY(60)", "MONTH(-1)", "HOUR(0.75)", "MINUTE(0.5104)",
    "SECOND(0.50001)", "WEEKDAY(45352)", "WEEKDAY(45352,2)", "WEEKDAY(45352,3)",
    "WEEKDAY(45352,11)", "WEEKDAY(45352,16)", "WEEKDAY(45352,4)", "WEEKNUM(45352)",
    "WEEKNUM(45352,2)", "WEEKNUM(45292,21)", "WEEKNUM(44927,21)", "ISOWEEKNUM(45657)",
    "EDATE(45351,1)", "EDATE(\"2024-01-31\",1)", "EDATE(45351,-13)", "EOMONTH(45352,0)",
    "EOMONTH(45352,-1)", "EOMONTH(45352,12)", "DATEDIF(44927,45352,\"Y\")",
    "DATEDIF(44927,45352,\"M\")", "DATEDIF(44927,45352,\"D\")", "DATEDIF(44940,45352,\"MD\")",
    "DATEDIF(44940,45352,\"YM\")", "DATEDIF(44940,45352,\"YD\")", "DATEDIF(45352,44927,\"D\")",
    "DAYS(45352,44927)", "DAYS360(44957,45351)", "DAYS360(44957,45351,TRUE)",
    "DAYS360(45322,45351)", "NETWORKDAYS(45352,45382)", "NETWORKDAYS(45382,45352)",
    "NETWORKDAYS(45352,45382,数据!F1:F3)", "WORKDAY(45352,10)", "WORKDAY(45352,-3)",
    "WORKDAY(45352,5,数据!F1:F3)", "YEARFRAC(44927,45352)", "YEARFRAC(44927,45352,1)",
    "YEARFRAC(44927,45352,2)", "YEARFRAC(44927,45352,3)", "YEARFRAC(44927,45352,4)",
    "YEARFRAC(45322,45351,1)", "YEARFRAC(43000,45352,1)", "TODAY()=INT(NOW())",
    # financial
    "PMT(0.05/12,360,200000)", "PMT(0,12,1200)", "PMT(0.05/12,360,200000,0,1)",
    "IPMT(0.05/12,1,360,200000)", "IPMT(0.05/12,5,360,200000,0,1)", "PPMT(0.05/12,5,360,200000)",
    "FV(0.06/12,10,-200,-500,1)", "FV(0,10,-100)", "PV(0.08/12,240,500)", "PV(0,10,-100,50)",
    "NPER(0.01,-100,-1000,10000,1)", "NPER(0,-100,1000)", "RATE(48,-200,8000)",
    "RATE(10,-100,1000,0,1)", "NPV(0.1,-10000,3000,4200,6800)", "NPV(0.08,数据!A1:A5)",
    "IRR(数据!J1:J5)", "IRR(数据!A1:A3)",
    # number bases
    "HEX2DEC(\"FF\")", "HEX2DEC(\"FFFFFFFFFF\")", "HEX2DEC(\"G\")", "DEC2HEX(255)",
    "DEC2HEX(-1)", "DEC2HEX(10,4)", "DEC2HEX(300,1)", "BIN2DEC(1100100)", "BIN2DEC(1111111111)",
    "DEC2BIN(9)", "DEC2BIN(-512)", "DEC2BIN(512)", "OCT2DEC(777)", "DEC2OCT(-1)", "DEC2OCT(64,4)",
]


# Where LibreOffice departs from the spreadsheet semantics this engine follows, the
# documented result is checked instead (LibreOffice's value in the comment).
DOCUMENTED = {
    "MROUND(10,-3)": "#NUM!",  # 9: signs that differ are an error
    "POWER(0,0)": "#NUM!",  # 1
    "POWER(-8,1/3)": "#NUM!",  # -2
    "ATAN2(0,0)": "#DIV/0!",  # 0
    "ISODD(数据!C3)": "FALSE",  # #VALUE!: a blank cell is 0
    "TYPE(TRUE)": "4",  # 1
    "TYPE(数据!A1:A2)": "64",  # #VALUE!
    "DATEVALUE(\"2024/3/1\")": "45352",  # #VALUE! in its English locale
    "DATEVALUE(\"2024年3月1日\")": "45352",
    "DAY(60)": "29",  # 28: day 60 is the 29th of February 1900
    "MONTH(-1)": "#NUM!",  # 12
    "IRR(数据!A1:A3)": "#NUM!",  # #N/A
    "VALUE(\"\")": "#VALUE!",  # 0
    "DOLLAR(1234.567)": "¥1,234.57",  # $ in its English locale
    # Chinese numerals as the Chinese edition writes them; LibreOffice writes 一十二,
    # 〇 for an inner zero and a full-width point.
    "TEXT(12,\"[DBNum1][$-804]General\")": "十二",
    "TEXT(105,\"[DBNum1][$-804]General\")": "一百零五",
    "TEXT(10005,\"[DBNum1][$-804]General\")": "一万零五",
    "TEXT(3.25,\"[DBNum1][$-804]General\")": "三.二五",
    "RMB(1234.567)": "¥1,234.57",
    "EFFECT(0,4)": "#NUM!",  # 0: a rate that is not positive is an error
    "FIND(\"\",\"abc\")": "1",  # #VALUE!: empty text is found at the start
    "CHAR(0)": "#VALUE!",  # a NUL character
    "UNICHAR(0)": "#VALUE!",
    "CODE(\"\")": "#VALUE!",  # 0
    "CONCAT(数据!C1:C2,1,TRUE)": "appleBanana1TRUE",  # booleans as TRUE, not 1
    "CONCATENATE(\"a\",1,TRUE)": "a1TRUE",
    # XLOOKUP and XMATCH are newer than this LibreOffice.
    "XLOOKUP(8,数据!B1:B10,数据!A1:A10)": "1",
    "XLOOKUP(8,数据!B1:B10,数据!A1:A10,0,0,-1)": "3",
    "XLOOKUP(5,数据!B1:B10,数据!A1:A10,\"无\")": "无",
    "XLOOKUP(5,数据!B1:B10,数据!A1:A10)": "#N/A",
    "XLOOKUP(5,数据!B1:B10,数据!A1:A10,,-1)": "3",
    "XLOOKUP(5,数据!B1:B10,数据!A1:A10,,1)": "1",
    "XLOOKUP(\"b*\",数据!C1:C4,数据!A1:A4,,2)": "1",
    "SUM(XLOOKUP(1,数据!G1:G3,数据!G1:I3))": "5",
    "XMATCH(8,数据!B1:B10)": "4",
    "XMATCH(8,数据!B1:B10,0,-1)": "10",
    "XMATCH(3,数据!B1:B10,1)": "2",
    "XMATCH(3,数据!B1:B10,-1)": "1",
    "XMATCH(\"?anana\",数据!C1:C4,2)": "2",
    "XMATCH(99,数据!B1:B10)": "#N/A",
    "MODE(数据!A1:A10)": "3",  # 1: among equally frequent values, the first in the data
    "PERCENTRANK(数据!A1:A10,4)": "0.555",  # 0.556: cut to the digits, not rounded
    "PERCENTRANK(数据!A1:A10,5,2)": "0.66",  # 0.67
    "RANK.EQ(7,数据!A1:A10)": "#N/A",  # 2: 7 is not in the list
    "STANDARDIZE(1,0,0)": "#NUM!",  # #DIV/0!
    "SUBTOTAL(2,数据!C1:D5)": "2",  # 4: booleans are not numbers
    "AGGREGATE(4,2,数据!A1:A10,数据!E1)": "9",  # #DIV/0!: option 2 leaves errors out
}


# Array formulas over a range, in column C of 公式: (range, formula).
ARRAYS = [
    ("C1:C3", "=数据!A1:A3*数据!B1:B3"),
    ("C4:C6", "=TRANSPOSE(数据!G1:I1)"),
    ("C7:C9", "=MMULT(数据!G1:I3,{1;2;3})"),
    ("C10", "=SUM(IF(数据!A1:A10>3,数据!B1:B10))"),
    ("C11:C14", "=FREQUENCY(数据!A1:A10,{2,4,6})"),
    ("C15:C16", "=数据!A1:A3"),
]
ARRAY_ROWS = 16


def formula_text(case):
    pattern = r"(?<![A-Za-z0-9_.])(" + "|".join(re.escape(n) for n in FUTURE) + r")\("
    return "=" + re.sub(pattern, r"_xlfn.\1(", case)


def make(path):
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = "数据"
    for i, (a, b) in enumerate(zip([3, 1, 4, 1, 5, 9, 2, 6, 5, 3], [2, 7, 1, 8, 2, 8, 1, 8, 2, 8])):
        data.cell(i + 1, 1, a)
        data.cell(i + 1, 2, b)
    for i, v in enumerate(["apple", "Banana", None, "cherry pie", True]):
        if v is not None:
            data.cell(i + 1, 3, v)
    for i, v in enumerate([10, "x", None, 20, False]):
        if v is not None:
            data.cell(i + 1, 4, v)
    data["E1"] = "=1/0"
    for i, v in enumerate([45352, 45355, 45362]):
        data.cell(i + 1, 6, v)
    for r, row in enumerate([[2, 1, 0], [1, 3, 1], [0, 1, 4]]):
        for c, v in enumerate(row):
            data.cell(r + 1, 7 + c, v)
    for i, v in enumerate([-100, 30, 35, 40, 20]):
        data.cell(i + 1, 10, v)
    # A column with a subtotal of its own part: the total passes over it.
    for i, v in enumerate([1, 2, "=SUBTOTAL(9,K1:K2)", 4]):
        data.cell(i + 1, 11, v)
    for k, name in enumerate(["甲", "乙", "丙"]):
        span = wb.create_sheet(name)
        span["B2"] = 10 ** k
        span["C2"] = 2 * k + 1
        span["C3"] = "文字" if k == 1 else k - 5
    sheet = wb.create_sheet("公式")
    for i, case in enumerate(CASES):
        sheet.cell(i + 1, 1, formula_text(case))
        sheet.cell(i + 1, 2, case)
    # Array formulas entered over ranges, compared in column C.
    for ref, text in ARRAYS:
        first = ref.split(":")[0]
        sheet[first] = text
        sheet.formula_attributes[first] = {"t": "array", "ref": ref}
    wb.save(path)


def compare(lo_path, ours_path):
    theirs = openpyxl.load_workbook(lo_path, data_only=True)["公式"]
    rows = [line.rstrip("\n").split("\t") for line in open(ours_path, encoding="utf-8")]
    cells = [(case, r, 1, row[0] if row else "") for r, (case, row) in
             enumerate(zip(CASES, rows), start=1)]
    cells += [(f"{{C{r}}}", r, 3, rows[r - 1][2] if len(rows[r - 1]) > 2 else "")
              for r in range(1, ARRAY_ROWS + 1)]
    mismatches = 0
    for case, r, c, mine in cells:
        other = theirs.cell(r, c).value
        if case in DOCUMENTED:
            other = DOCUMENTED[case]
        if isinstance(other, datetime.datetime):
            other = (other - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
        elif isinstance(other, datetime.time):
            other = (other.hour * 3600 + other.minute * 60 + other.second) / 86400
        if isinstance(other, bool):
            other = "TRUE" if other else "FALSE"
        if other is None:
            other = ""
        try:
            a, b = float(mine), float(other)
            same = abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))
        except (TypeError, ValueError):
            # LibreOffice writes its own argument errors as #VALUE!.
            same = str(other) == mine or (other == "#VALUE!" and mine.startswith("#"))
        if not same:
            mismatches += 1
            print(f"={case}: scorvane {mine!r}, LibreOffice {other!r}")
    print(f"{len(cells)} formulas compared, {mismatches} differ")
    return 1 if mismatches else 0


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2])
        return 0
    return compare(sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    sys.exit(main())
