#!/usr/bin/python3
"""Independent checks of scorvane's workbooks with openpyxl.

  oracle.py make-input IN.xlsx        a workbook of every checked feature, by openpyxl
  oracle.py check-output OUT.xlsx     what scorvane wrote, seen by openpyxl
  oracle.py expected-calc             the calc output expected for IN.xlsx / OUT.xlsx
  oracle.py stale-cache A.xlsx B.xlsx  copy A with a wrong stored formula result
  oracle.py resave A.xlsx B.xlsx      openpyxl reads A and writes B
  oracle.py check-rules F.xlsx        the feature workbook's validation and conditional format
"""
import sys
import zipfile

import openpyxl
from openpyxl.comments import Comment
from openpyxl.formatting.rule import CellIsRule, ColorScaleRule
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.worksheet.protection import SheetProtection

FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


def make_input(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "设置"
    ws["A1"] = 3.5
    ws["A2"] = 4
    ws["A3"] = "高一(1)班"
    ws["B1"] = "=A1*2"
    ws["B2"] = "=SUM(A1:A2)"
    ws["B3"] = '=A3&"第"&A2&"名"'
    ws["B4"] = "=A2>3"
    ws["B5"] = "=1/0"
    ws["B6"] = "='成绩'!A1+1"
    ws["B7"] = '=IF(A1>3,"高","低")'
    ws["B8"] = "=ROUND(A1/3,4)"
    ws["C1"] = "多行\n文本"
    ws["A4"] = "#N/A"  # openpyxl writes an error cell
    ws["B9"] = "=(42.8+52.9)/2"  # its result needs 17 digits to read back the same
    ws["A1"].font = Font(name="黑体", size=14, bold=True)
    ws["A1"].fill = PatternFill("solid", fgColor="FFFF00")
    ws["A1"].border = Border(left=Side("thin", color="FF0000"), bottom=Side("double"),
                             top=Side("dashed"), right=Side("medium"))
    ws["A1"].number_format = "0.00"
    ws["A1"].alignment = Alignment(horizontal="center", vertical="top", wrap_text=True)
    ws["A2"].number_format = "0.0%"
    ws["A3"].font = Font(name="宋体", size=9, italic=True)
    ws["A3"].comment = Comment("请核对班级", "教务处")
    ws.column_dimensions["A"].width = 15.71
    ws.row_dimensions[2].height = 25.5
    ws.merge_cells("D1:F2")
    ws["D1"] = "合并标题"
    ws.print_title_rows = "1:2"
    ws.oddFooter.center.text = "&P/&N 页"
    ws.oddHeader.left.text = "成绩分析"
    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = 8
    ws.print_options.gridLines = True
    ws.print_options.horizontalCentered = True
    dv = DataValidation(type="list", formula1='"是,否"', allow_blank=True,
                        showErrorMessage=True, errorTitle="输入有误", error="请选择“是”或“否”")
    ws.add_data_validation(dv)
    dv.add("E5:E8")
    ws.conditional_formatting.add(
        "A1:A2", CellIsRule(operator="lessThan", formula=["60"], font=Font(color="FF0000", b=True)))
    ws.conditional_formatting.add(
        "C1:C3", ColorScaleRule(start_type="min", start_color="F8696B", end_type="max",
                                end_color="63BE7B"))
    ws.protection = SheetProtection(sheet=True, password="abc")
    s2 = wb.create_sheet("成绩")
    s2["A1"] = 90
    s3 = wb.create_sheet("隐藏")
    s3["A1"] = "x"
    s3.sheet_state = "hidden"
    s4 = wb.create_sheet("内部")
    s4["A1"] = "y"
    s4.sheet_state = "veryHidden"
    wb.save(path)


EXPECTED_CALC = "\n".join([
    "3.5\t7\t多行\\n文本",
    "4\t7.5\t",
    "高一(1)班\t高一(1)班第4名\t",
    "#N/A\tTRUE\t",
    "\t#DIV/0!\t",
    "\t91\t",
    "\t高\t",
    "\t1.1667\t",
    "90",
    "x",
    "y",
]) + "\n"


def check_output(path):
    wb = openpyxl.load_workbook(path)
    vals = openpyxl.load_workbook(path, data_only=True)
    ws, wv = wb["设置"], vals["设置"]
    check(wb.sheetnames == ["设置", "成绩", "隐藏", "内部"], "sheet order %s" % wb.sheetnames)
    check(wb["隐藏"].sheet_state == "hidden", "hidden state")
    check(wb["内部"].sheet_state == "veryHidden", "veryHidden state")
    check(ws["B1"].value == "=A1*2", "formula text %r" % ws["B1"].value)
    check(wv["B1"].value == 7, "cached formula number %r" % wv["B1"].value)
    check(wv["B3"].value == "高一(1)班第4名", "cached formula text %r" % wv["B3"].value)
    check(wv["B5"].value == "#DIV/0!", "cached error %r" % wv["B5"].value)
    check(wv["B6"].value == 91, "cross-sheet result %r" % wv["B6"].value)
    check(wv["B4"].value is True, "cached boolean %r" % wv["B4"].value)
    check(ws["A4"].data_type == "e" and ws["A4"].value == "#N/A",
          "error value cell %r (%s)" % (ws["A4"].value, ws["A4"].data_type))
    check(wv["B9"].value == (42.8 + 52.9) / 2, "number in full precision %r" % wv["B9"].value)
    check(wv["C1"].value == "多行\n文本", "text with newline")
    a1 = ws["A1"]
    check(a1.font.name == "黑体" and a1.font.sz == 14 and a1.font.b, "font of A1 %r" % a1.font)
    check(a1.fill.fill_type == "solid" and a1.fill.fgColor.rgb.endswith("FFFF00"),
          "fill of A1 %r" % a1.fill)
    check(a1.border.left.style == "thin" and a1.border.left.color.rgb.endswith("FF0000"),
          "left border")
    check(a1.border.bottom.style == "double", "bottom border")
    check(a1.border.top.style == "dashed", "top border")
    check(a1.border.right.style == "medium", "right border")
    check(a1.number_format == "0.00", "number format %r" % a1.number_format)
    check(ws["A2"].number_format == "0.0%", "percent format")
    check(a1.alignment.horizontal == "center" and a1.alignment.vertical == "top"
          and a1.alignment.wrap_text, "alignment")
    check(ws["A3"].font.name == "宋体" and ws["A3"].font.i and ws["A3"].font.sz == 9, "font A3")
    check(ws["A3"].comment is not None and ws["A3"].comment.text.startswith("请核对班级")
          and ws["A3"].comment.author == "教务处", "comment %r" % ws["A3"].comment)
    check(abs(ws.column_dimensions["A"].width - 15.71) < 0.72, "column width %r"
          % ws.column_dimensions["A"].width)
    check(ws.row_dimensions[2].height == 25.5, "row height")
    check("D1:F2" in [str(r) for r in ws.merged_cells.ranges], "merge")
    check(wv["D1"].value == "合并标题", "merged first cell")
    check(ws.print_title_rows in ("$1:$2", "1:2"), "print titles %r" % ws.print_title_rows)
    check(ws.oddFooter.center.text == "&P/&N 页", "footer %r" % ws.oddFooter.center.text)
    check(ws.oddHeader.left.text == "成绩分析", "header")
    check(ws.page_setup.orientation == "landscape", "orientation")
    check(str(ws.page_setup.paperSize) == "8", "paper")
    check(ws.print_options.gridLines, "print gridlines")
    check(ws.print_options.horizontalCentered, "centring")
    check(ws.protection.sheet, "protected")
    check(ws.protection.password == "CC1A", "password hash %r" % ws.protection.password)


def check_rules(path):
    ws = openpyxl.load_workbook(path)["设置"]
    dvs = [d for d in ws.data_validations.dataValidation if "E5:E8" in str(d.sqref)]
    check(len(dvs) == 1, "validation of E5:E8 in %s: %r" % (path, ws.data_validations.dataValidation))
    if dvs:
        d = dvs[0]
        check(d.type == "list" and d.formula1 == '"是,否"', "list %r %r" % (d.type, d.formula1))
        check(d.error == "请选择“是”或“否”" and d.errorTitle == "输入有误", "messages %r" % d.error)
    rules = [(str(r.sqref), rule) for r in ws.conditional_formatting for rule in r.rules]
    scales = [(rng, rule) for rng, rule in rules if rule.type == "colorScale"]
    check(len(scales) == 1 and scales[0][0] == "C1:C3", "colour scale in %s: %r" % (path, scales))
    if scales:
        colours = [str(c.rgb)[-6:] for c in scales[0][1].colorScale.color]
        check(colours == ["F8696B", "63BE7B"], "colour scale colours %r" % colours)
    rules = [(rng, rule) for rng, rule in rules if rule.type != "colorScale"]
    check(len(rules) == 1, "one cell rule in %s: %r" % (path, rules))
    if rules:
        rng, rule = rules[0]
        check(rng == "A1:A2", "conditional format range %r" % rng)
        check(rule.type == "cellIs" and rule.operator == "lessThan" and rule.formula == ["60"],
              "rule %r %r %r" % (rule.type, rule.operator, rule.formula))
        font = rule.dxf.font if rule.dxf else None
        check(font is not None and font.b and str(font.color.rgb).endswith("FF0000"),
              "rule format %r" % font)


def stale_cache(src, dst):
    """Copies a workbook with the stored result of 设置!B1 (=A1*2) set wrong, so
    only a reader that recalculates shows 7."""
    zin = zipfile.ZipFile(src)
    zout = zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED)
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename == "xl/worksheets/sheet1.xml":
            new = data.replace(b"<f>A1*2</f><v>7</v>", b"<f>A1*2</f><v>999</v>")
            check(new != data, "stale cache planted")
            data = new
        zout.writestr(item, data)
    zout.close()


def resave(src, dst):
    openpyxl.load_workbook(src).save(dst)


def main():
    cmd = sys.argv[1]
    if cmd == "make-input":
        make_input(sys.argv[2])
    elif cmd == "check-output":
        check_output(sys.argv[2])
    elif cmd == "expected-calc":
        sys.stdout.write(EXPECTED_CALC)
    elif cmd == "stale-cache":
        stale_cache(sys.argv[2], sys.argv[3])
    elif cmd == "check-rules":
        check_rules(sys.argv[2])
    elif cmd == "resave":
        resave(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + cmd)
    sys.exit(1 if FAILURES else 0)


if __name__ == "__main__":
    main()
