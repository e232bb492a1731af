#include "lo_host/lo_chart.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/chart/ChartLegendPosition.hpp>
#include <com/sun/star/chart/XAxisXSupplier.hpp>
#include <com/sun/star/chart/XAxisYSupplier.hpp>
#include <com/sun/star/chart/XChartDocument.hpp>
#include <com/sun/star/chart2/DataPointCustomLabelField.hpp>
#include <com/sun/star/chart2/DataPointCustomLabelFieldType.hpp>
#include <com/sun/star/chart2/DataPointLabel.hpp>
#include <com/sun/star/chart2/ScaleData.hpp>
#include <com/sun/star/chart2/XChartDocument.hpp>
#include <com/sun/star/chart2/XChartTypeContainer.hpp>
#include <com/sun/star/chart2/XCoordinateSystemContainer.hpp>
#include <com/sun/star/chart2/XDataSeries.hpp>
#include <com/sun/star/chart2/XDataSeriesContainer.hpp>
#include <com/sun/star/chart2/data/LabeledDataSequence.hpp>
#include <com/sun/star/chart2/data/XDataProvider.hpp>
#include <com/sun/star/chart2/data/XDataSink.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/table/XTableCharts.hpp>
#include <com/sun/star/table/XTableChartsSupplier.hpp>

#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

namespace data = css::chart2::data;

constexpr sal_Int32 kReferenceColour = 0xED7D31;  // orange beside the blue bars
constexpr double kUprightLabelSize = 8;           // points, as the engine writes them
// The series colours of the platform's charts, in order.
constexpr sal_Int32 kPalette[] = {0x4F81BD, 0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646};

// "$'高一(1)班'.$B$5:$B$10", as the sheet's data provider names cells.
OUString range_text(const std::string& sheet, const host::Rect& r) {
  std::string quoted;
  for (char c : sheet) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  auto cell = [](std::int32_t row, std::int32_t col) {
    return fmt::format("${}${}", host::column_name(col), row);
  };
  return to_ou("$'" + quoted + "'." + cell(r.top, r.left) + ":" + cell(r.bottom, r.right));
}

class ChartBuilder {
 public:
  ChartBuilder(Reference<css::uno::XComponentContext> ctx, Reference<data::XDataProvider> provider,
               host::Sheet& sheet)
      : ctx_(std::move(ctx)), provider_(std::move(provider)), sheet_(sheet) {}

  Reference<data::XLabeledDataSequence> cells(const host::Rect& r, const char* role) {
    Reference<data::XDataSequence> seq =
        provider_->createDataSequenceByRangeRepresentation(range_text(sheet_.name(), r));
    props(seq)->setPropertyValue("Role", Any(OUString::createFromAscii(role)));
    Reference<data::XLabeledDataSequence> out(data::LabeledDataSequence::create(ctx_),
                                              UNO_QUERY_THROW);
    out->setValues(seq);
    return out;
  }

  Reference<css::chart2::XDataSeries> series(const host::ChartSeries& s, bool labels,
                                             std::size_t index) {
    Reference<css::chart2::XDataSeries> out(ctx_->getServiceManager()->createInstanceWithContext(
                                                "com.sun.star.chart2.DataSeries", ctx_),
                                            UNO_QUERY_THROW);
    Reference<data::XLabeledDataSequence> values = cells(s.values, "values-y");
    // This host's series take their names from cells: the cell beside the values that
    // holds the name, as the subject of a block of the analysis does.
    if (auto at = name_cell(s)) values->setLabel(cells(*at, "label")->getValues());
    Reference<data::XDataSink>(out, UNO_QUERY_THROW)->setData(seq({values}));
    props(out)->setPropertyValue("Color", Any(kPalette[index % std::size(kPalette)]));
    css::chart2::DataPointLabel shown{labels, false, false, false, false, false};
    props(out)->setPropertyValue("Label", Any(shown));
    const std::int32_t points =
        (s.values.bottom - s.values.top + 1) * (s.values.right - s.values.left + 1);
    if (s.reference_point >= 0 && s.reference_point < points) {
      Props point = out->getDataPointByIndex(s.reference_point);
      point->setPropertyValue("Color", Any(kReferenceColour));
      if (!s.reference_label.empty()) {
        Reference<css::chart2::XDataPointCustomLabelField> text =
            css::chart2::DataPointCustomLabelField::create(ctx_);
        text->setFieldType(css::chart2::DataPointCustomLabelFieldType_TEXT);
        text->setString(to_ou(s.reference_label));
        point->setPropertyValue("CustomLabelFields", Any(seq({text})));
        css::chart2::DataPointLabel label{false, false, false, false, true, false};
        point->setPropertyValue("Label", Any(label));
      }
    }
    return out;
  }

 private:
  Reference<css::uno::XComponentContext> ctx_;
  Reference<data::XDataProvider> provider_;
  host::Sheet& sheet_;

  // The cell that holds the series' name: the first left of the values, on their rows,
  // or the one just above a column of values, as a table's heading.
  std::optional<host::Rect> name_cell(const host::ChartSeries& s) {
    if (s.name.empty()) return std::nullopt;
    if (s.values.top > 1 && s.values.left == s.values.right) {
      const host::Value above = sheet_.value(s.values.top - 1, s.values.left);
      if (above.is_text() && above.text() == s.name)
        return host::Rect::cell(s.values.top - 1, s.values.left);
    }
    if (s.values.left <= 1) return std::nullopt;
    const host::Rect area{s.values.top, 1, s.values.bottom, s.values.left - 1};
    const host::Grid grid = sheet_.values(area);
    for (std::int32_t r = 0; r < grid.rows; ++r)
      for (std::int32_t c = 0; c < grid.cols; ++c)
        if (grid.at(r, c).is_text() && grid.at(r, c).text() == s.name)
          return host::Rect::cell(area.top + r, area.left + c);
    return std::nullopt;
  }
};

// Switches a title on, then writes it: the title exists once it is on.
void set_title(const Reference<css::uno::XInterface>& owner, const char* switch_name,
               const std::function<Reference<css::drawing::XShape>()>& title,
               const std::string& text) {
  if (text.empty()) return;
  props(owner)->setPropertyValue(OUString::createFromAscii(switch_name), Any(true));
  props(title())->setPropertyValue("String", Any(to_ou(text)));
}

}  // namespace

void draw_chart(const Reference<css::uno::XComponentContext>& context,
                const Reference<css::sheet::XSpreadsheet>& sheet, host::Sheet& cells,
                const host::ChartSpec& spec) {
  if (spec.series.empty()) throw host::HostError("图表至少需要一个数据系列");
  if (spec.row < 1 || spec.col < 1 || !(spec.width > 0) || !(spec.height > 0))
    throw host::HostError("图表的位置或大小无效");
  guarded("无法添加图表", [&] {
    auto charts = Reference<css::table::XTableChartsSupplier>(sheet, UNO_QUERY_THROW)->getCharts();
    OUString name;
    for (int i = 1;; ++i) {
      name = to_ou("图表 " + std::to_string(i));
      if (!charts->hasByName(name)) break;
    }
    const auto at = get<css::awt::Point>(
        props(sheet_range(sheet, host::Rect::cell(spec.row, spec.col))), "Position");
    css::awt::Rectangle place(at.X, at.Y, points_to_hmm(spec.width), points_to_hmm(spec.height));
    // Made over the first series' values, then given every series as the spec says.
    charts->addNewByName(name, place,
                         seq({to_address(spec.series.front().values, sheet_index(sheet))}), false,
                         false);
    Reference<css::uno::XInterface> embedded =
        Reference<css::document::XEmbeddedObjectSupplier>(charts->getByName(name), UNO_QUERY_THROW)
            ->getEmbeddedObject();

    Reference<css::chart2::XChartDocument> chart(embedded, UNO_QUERY_THROW);
    auto systems = Reference<css::chart2::XCoordinateSystemContainer>(chart->getFirstDiagram(),
                                                                      UNO_QUERY_THROW)
                       ->getCoordinateSystems();
    auto types =
        Reference<css::chart2::XChartTypeContainer>(systems[0], UNO_QUERY_THROW)->getChartTypes();
    ChartBuilder build(context, chart->getDataProvider(), cells);
    std::vector<Reference<css::chart2::XDataSeries>> all;
    for (const host::ChartSeries& s : spec.series)
      all.push_back(build.series(s, spec.data_labels, all.size()));
    Sequence<Reference<css::chart2::XDataSeries>> series(static_cast<sal_Int32>(all.size()));
    std::copy(all.begin(), all.end(), series.getArray());
    Reference<css::chart2::XDataSeriesContainer>(types[0], UNO_QUERY_THROW)->setDataSeries(series);
    auto axis = systems[0]->getAxisByDimension(0, 0);
    css::chart2::ScaleData scale = axis->getScaleData();
    scale.Categories = build.cells(spec.series.front().categories, "categories");
    axis->setScaleData(scale);

    // Titles and the legend through the chart's simpler interface.
    Reference<css::chart::XChartDocument> look(embedded, UNO_QUERY_THROW);
    set_title(
        look, "HasMainTitle", [&] { return look->getTitle(); }, spec.title);
    props(look)->setPropertyValue("HasLegend", Any(spec.legend));
    if (spec.legend)
      props(look->getLegend())
          ->setPropertyValue("Alignment", Any(css::chart::ChartLegendPosition_BOTTOM));
    Reference<css::chart::XDiagram> diagram = look->getDiagram();
    set_title(
        diagram, "HasXAxisTitle",
        [&] {
          return Reference<css::chart::XAxisXSupplier>(diagram, UNO_QUERY_THROW)->getXAxisTitle();
        },
        spec.category_axis_title);
    set_title(
        diagram, "HasYAxisTitle",
        [&] {
          return Reference<css::chart::XAxisYSupplier>(diagram, UNO_QUERY_THROW)->getYAxisTitle();
        },
        spec.value_axis_title);
    if (spec.upright_labels) {
      // A quarter turn (in hundredths of a degree) and every category named.
      Props x(Reference<css::chart::XAxisXSupplier>(diagram, UNO_QUERY_THROW)->getXAxis(),
              UNO_QUERY_THROW);
      x->setPropertyValue("TextRotation", Any(sal_Int32(9000)));
      x->setPropertyValue("TextCanOverlap", Any(false));
      x->setPropertyValue("CharHeight", Any(float(kUprightLabelSize)));
      for (std::size_t i = 0; i < all.size(); ++i) {
        Props labels(all[i], UNO_QUERY_THROW);
        labels->setPropertyValue("TextRotation", Any(90.0));
        labels->setPropertyValue("CharHeight", Any(float(kUprightLabelSize)));
        const host::ChartSeries& s = spec.series[i];
        if (s.reference_point >= 0) {
          Props point = all[i]->getDataPointByIndex(s.reference_point);
          point->setPropertyValue("TextRotation", Any(90.0));
          point->setPropertyValue("CharHeight", Any(float(kUprightLabelSize)));
        }
      }
    }
  });
}

}  // namespace lo_host
