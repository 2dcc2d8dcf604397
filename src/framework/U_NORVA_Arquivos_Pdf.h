#pragma once
// The PDF merge on its own, behind a plain interface: qpdf's headers do not compile as C++20
// under clang (a constexpr vector of a type still incomplete), so this file is built as C++17.

#include <string>
#include <vector>

namespace U_NORVA::pdf {

// Writes the pages of `entradas`, in order, to `saida`; a failure raises std::exception.
void junta(const std::vector<std::string>& entradas, const std::string& saida);

}  // namespace U_NORVA::pdf
