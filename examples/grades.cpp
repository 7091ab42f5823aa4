// The classic streams: writes a file, reads it back line by line, and prints a table.
#include <fstream.h>
#include <iomanip.h>
#include <stdio.h>
#include <strstream.h>

struct Student {
  // Holds 15 characters and the terminator; the setw in the input operator enforces this.
  char name[16];
  int marks;
  double total;
};

istream& operator>>(istream& in, Student& student) {
  char line[80];
  // A failure here is left in the stream's state, and ends the loop in main.
  if (!in.getline(line, sizeof line)) return in;

  istrstream fields(line);
  fields >> setw(sizeof student.name) >> student.name;
  student.marks = 0;
  student.total = 0;
  // Stops at the first field that is not a number or at the end of the line. The failure stays in
  // fields, so the file stream can go on. Ada's line gives 3 marks and a total of 275, printed as
  // 91.67.
  for (double mark; fields >> mark; ++student.marks) student.total += mark;
  return in;
}

ostream& operator<<(ostream& out, const Student& student) {
  out << setiosflags(ios::left) << setfill('.') << setw(12) << student.name;
  out << resetiosflags(ios::left) << setfill(' ') << setw(3) << student.marks;
  return out << setw(8) << student.total / student.marks;
}

int main() {
  const char* const file_name = "grades.tmp";
  // With noreplace an existing file makes the opening fail.
  ofstream out(file_name, ios::out | ios::noreplace);
  if (!out) {
    cerr << "Cannot create " << file_name << endl;
    return 1;
  }
  out << "Ada 90 88.5 96.5\n"
      << "Brian " << 72 << ' ' << 81.25 << endl;
  out.close();

  cout.setf(ios::fixed, ios::floatfield);
  cout.precision(2);
  ifstream in(file_name);
  int count = 0;
  for (Student student; in >> student; ++count) cout << student << '\n';
  cout << count << " students" << endl;

  in.close();
  return remove(file_name);
}
