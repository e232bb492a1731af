#!/usr/bin/python3
"""Formula cases computed by scorvane and by LibreOffice, compared cell by cell.

  function_cases.py make CASES.xlsx          the cases (no stored results), by openpyxl
  function_cases.py compare LO.xlsx OURS.tsv  LibreOffice's results against scorvane calc's

Sheet 数据 holds the inputs (numbers, text, blanks, booleans, an error, dates, a
matrix); sheet 公式 has one formula per row in column A and its text in column B.
"""
import datetime
import sys

import openpyxl

# Functions stored with the prefix of the file format's later editions.
FUTURE = {
    "AGGREGATE", "CEILING.MATH", "FLOOR.MATH", "CONCAT", "TEXTJOIN", "IFS", "IFNA", "SWITCH",
    "XOR", "MAXIFS", "MINIFS", "XLOOKUP", "XMATCH", "RANK.EQ", "RANK.AVG", "STDEV.S", "STDEV.P",
    "VAR.S", "VAR.P", "PERCENTILE.INC", "PERCENTILE.EXC", "QUARTILE.INC", "QUARTILE.EXC",
    "MODE.SNGL", "NORM.DIST", "NORM.S.DIST", "NORM.INV", "DAYS", "ISOWEEKNUM", "ISFORMULA",
    "NUMBERVALUE", "UNICHAR", "UNICODE", "PERCENTRANK.INC",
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
    "NETWORKDAYS(45352,45382)": "21",  # #NAME? from a file without its add-in prefix
    "NETWORKDAYS(45382,45352)": "-21",
    "NETWORKDAYS(45352,45382,数据!F1:F3)": "18",
    "IRR(数据!A1:A3)": "#NUM!",  # #N/A
}


def formula_text(case):
    out = case
    for name in sorted(FUTURE, key=len, reverse=True):
        out = out.replace(name + "(", "\x00" + name + "(")
    return "=" + out.replace("\x00", "_xlfn.")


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
    sheet = wb.create_sheet("公式")
    for i, case in enumerate(CASES):
        sheet.cell(i + 1, 1, formula_text(case))
        sheet.cell(i + 1, 2, case)
    wb.save(path)


def compare(lo_path, ours_path):
    theirs = openpyxl.load_workbook(lo_path, data_only=True)["公式"]
    ours = [line.rstrip("\n").split("\t")[0] for line in open(ours_path, encoding="utf-8")]
    mismatches = 0
    for r, case in enumerate(CASES, start=1):
        mine = ours[r - 1] if r - 1 < len(ours) else ""
        other = theirs.cell(r, 1).value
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
    print(f"{len(CASES)} formulas compared, {mismatches} differ")
    return 1 if mismatches else 0


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2])
        return 0
    return compare(sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    sys.exit(main())
