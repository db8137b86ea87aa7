// Reads IA-32 machine code back as Intel-syntax text, through the system's disassembler.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace korvel {

inline std::string Collapse(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // Operands are written without spaces after commas.
  for (size_t at; (at = out.find(", ")) != std::string::npos;) out.erase(at + 1, 1);
  return out;
}

// Instruction text by offset, as the disassembler reads the bytes. The disassembler is part of
// what the tests need: when it cannot run, the test fails.
inline std::map<uint32_t, std::string> Disassemble(const std::vector<uint8_t>& bytes) {
  std::map<uint32_t, std::string> lines;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("ia32-forms-" + std::to_string(getpid()) + ".bin");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const std::string command =
      "objdump -D -b binary -m i386 -M intel --no-show-raw-insn " + file.string() + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
      std::string text(buffer);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      // "  offset:<tab>instruction"
      const size_t digits = text.find_first_not_of(' ');
      const size_t colon = text.find(':');
      if (digits == std::string::npos || colon == std::string::npos || colon <= digits ||
          text.find_first_not_of("0123456789abcdef", digits) != colon || colon + 1 >= text.size() ||
          text[colon + 1] != '\t') {
        continue;
      }
      lines[uint32_t(std::stoul(text.substr(digits, colon - digits), nullptr, 16))] =
          Collapse(text.substr(colon + 2));
    }
  }
  const bool ran = pipe and pclose(pipe) == 0;
  std::filesystem::remove(file);
  if (!ran) ADD_FAILURE() << "objdump could not read the code back";
  return lines;
}

// The instructions in order, each as its text.
inline std::vector<std::string> Listing(const uint8_t* bytes, uint32_t length) {
  std::vector<std::string> listing;
  for (const auto& [offset, text] : Disassemble(std::vector<uint8_t>(bytes, bytes + length))) {
    listing.push_back(text);
  }
  return listing;
}

}  // namespace korvel
