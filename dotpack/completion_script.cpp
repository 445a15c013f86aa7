/*
 * Writes a bash script as one string, with two parts taken from the option table: the option words
 * to offer and the case branches that complete an option's value. In the script, _dotpack finds
 * which option the cursor's word belongs to and asks _dotpack_values for replies. That function
 * fails for an option without a branch, and _dotpack then goes on to offer options or file names.
 */
#include "dotpack/completion_script.h"

namespace dotpack {
namespace {

// The result goes between single quotes and is split again at blanks by compgen -W, so a word must
// contain neither a quote nor a blank.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The case patterns of the options, long and short, that take a value, each
// with what its value completes to from $value. An optional value is a
// number, and the word after such an option is an image, as without it.
std::string ValueCases(const std::vector<OptionWords>& options) {
  std::string cases;
  for (const OptionWords& option : options) {
    if (!option.takesValue || option.valueOptional) continue;
    // An option "mode" with short name 'm' and values "a" and "b" becomes the branch: --mode|-m)
    // words=$(compgen -W 'a b' -- "$value") ;;
    std::string pattern = "--" + option.name;
    if (option.shortName != '\0') pattern += std::string("|-") + option.shortName;
    std::string reply;
    if (!option.values.empty()) {
      reply = "compgen -W '" + Joined(option.values) + "' -- \"$value\"";
    } else if (option.takesPath) {
      reply = "compgen -f -- \"$value\"";
    } else {
      // The branch still has to exist: it succeeds with no words, so _dotpack returns there and
      // does not fall through to file names.
      reply = ":";  // a number or a name: nothing to offer
    }
    cases.append("    ").append(pattern).append(") words=$(").append(reply).append(") ;;\n");
  }
  return cases;
}

}  // namespace

std::string BashCompletionScript(const std::vector<OptionWords>& options) {
  std::vector<std::string> words;
  for (const OptionWords& option : options) {
    // The "=" shows that a value must follow; the script looks for it at the end of the first
    // reply and then suppresses the space after the word.
    words.push_back("--" + option.name + (option.takesValue && !option.valueOptional ? "=" : ""));
    if (option.shortName != '\0') words.push_back(std::string("-") + option.shortName);
  }
  // Where bash splits "--dither=fl", cur is "fl", prev is "=" and before is "--dither". Unsplit,
  // cur is the whole text, so "--dither=" is put back in front of each reply, which replaces the
  // entire word. IFS is set to a newline around file replies to keep names with blanks in one
  // piece.
  return "# bash completion for dotpack, written by the build from dotpack's own\n"
         "# table of options: each option, the words its value may be, and files.\n"
         "\n"
         "_dotpack_values() {\n"
         "  local option=$1 value=$2 words=\n"
         "  case $option in\n" +
         ValueCases(options) +
         "    *) return 1 ;;\n"
         "  esac\n"
         "  local IFS=$'\\n'\n"
         "  COMPREPLY=($words)\n"
         "}\n"
         "\n"
         "_dotpack() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev= before=\n"
         "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}\n"
         "  COMPREPLY=()\n"
         "  # bash splits \"--dither=fl\" at the '=' unless COMP_WORDBREAKS lacks it.\n"
         "  if [[ $cur == '=' && $prev == --* ]]; then\n"
         "    _dotpack_values \"$prev\" '' && return\n"
         "  elif [[ $prev == '=' && $before == --* ]]; then\n"
         "    _dotpack_values \"$before\" \"$cur\" && return\n"
         "  elif [[ $cur == --*=* ]]; then\n"
         "    if _dotpack_values \"${cur%%=*}\" \"${cur#*=}\"; then\n"
         "      COMPREPLY=(\"${COMPREPLY[@]/#/${cur%%=*}=}\")\n"
         "      return\n"
         "    fi\n"
         "  elif [[ $prev == -* ]]; then\n"
         "    _dotpack_values \"$prev\" \"$cur\" && return\n"
         "  fi\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W '" +
         Joined(words) +
         "' -- \"$cur\"))\n"
         "    if [[ ${COMPREPLY[0]} == *= ]]; then compopt -o nospace 2>/dev/null; fi\n"
         "    return 0\n"
         "  fi\n"
         "  local IFS=$'\\n'\n"
         "  compopt -o filenames 2>/dev/null\n"
         "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  return 0\n"
         "}\n"
         "\n"
         "complete -F _dotpack dotpack\n";
}

}  // namespace dotpack
