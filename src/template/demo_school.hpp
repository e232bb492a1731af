#pragma once
// A plausible school for the demo and the benchmarks: classes of students with
// common Chinese names and scores that differ from class to class, with the cases
// reports must handle (shared names, missing scores, an absent student, equal totals).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace tmpl {

struct DemoOptions {
  std::uint64_t seed = 20240601;
  std::int32_t classes = 6;
  std::int32_t students = 45;  // per class, at most 99 (a class sheet's rows)
  std::vector<std::string> subjects = {"语文", "数学", "英语", "物理", "化学", "生物"};
};

struct DemoStudent {
  std::string name;
  std::vector<std::optional<double>> scores;  // one per subject; nullopt: missing
};

struct DemoClass {
  std::string name;
  std::vector<DemoStudent> students;
};

struct DemoSchool {
  std::string unit = "青山县第一中学";
  std::string exam = "2024年春季期中考试";
  std::string scope_word = "校";
  std::vector<std::string> subjects;
  std::vector<DemoClass> classes;
  std::int64_t student_count() const;
};

// HostError-free validation of the options: the reason they cannot make a school, or
// "" when they can.
std::string check_demo_options(const DemoOptions& options);

// The same options and seed give the same school.
DemoSchool make_demo_school(const DemoOptions& options);

// Makes `book` the assistant workbook of the school: the built-in template for its
// classes and subjects, the scope word, the student counts as numbers, and every
// class sheet filled with names and scores. The settings sheet stays protected.
void fill_assistant(host::Application& app, host::Workbook& book, const DemoSchool& school);

// A later exam of the same school: every student's scores drawn again around the
// earlier ones with another seed, and the changes a school sees between two exams.
struct NextExamOptions {
  std::uint64_t seed = 20240702;
  std::string exam = "2024年春季期末考试";
};
struct NextExam {
  DemoSchool school;
  // Who changed: empty when the school is too small for the change (one class, or
  // classes too full to take another student).
  std::string moved_name, moved_from, moved_to;  // changed class (last of the new class)
  std::string new_name, new_class;               // joined (last of the class)
  std::string left_name, left_class;             // left the school
};
NextExam make_next_exam(const DemoSchool& earlier, const NextExamOptions& options);

// Puts `school` into the existing assistant workbook of the same classes and subjects:
// the exam name, the student counts and the class sheets (the settings sheet stays
// protected).
void fill_exam(host::Application& app, host::Workbook& book, const DemoSchool& school);

// Names and scores into the existing class sheets (rows 2 to 100; A repeats the class).
void fill_class_sheets(host::Workbook& book, const DemoSchool& school);

}  // namespace tmpl

namespace tmpl {

// The examinee list (`考号`: class, code parts, name) of every named student and enough
// exam rooms (`考室`) of `seats_per_room` seats for them.
void fill_examinees_and_rooms(host::Workbook& book, const DemoSchool& school,
                              std::int32_t seats_per_room = 30);

}  // namespace tmpl
