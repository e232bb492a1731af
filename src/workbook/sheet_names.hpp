#pragma once
// What a sheet name may be: 1 to 31 characters, none of : \ / ? * [ ], not beginning
// or ending with an apostrophe, not the reserved "History".

#include <string>

namespace workbook {

// Why `name` cannot name a sheet, as a sentence for the user; "" when it can.
std::string sheet_name_problem(const std::string& name);

// The name quoted for a formula reference: '高一(1)班', with inner apostrophes doubled.
std::string quoted_sheet(const std::string& name);

}  // namespace workbook
