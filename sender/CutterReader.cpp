// Reading HPGL as a cutter reads it: the pen state and the plot mode carried from command to command.
//
// A cutter keeps two states between commands. The pen state: up (moves only travel) or down
// (moves cut); PU and PD set it, with or without coordinates, and every later move keeps it. The
// plot mode: absolute (PA, coordinates are points) or relative (PR, each pair is added to where
// the pen stands); PA and PR set it, and PU and PD read their coordinates in it. IN lifts the
// pen, sets absolute and puts the pen at the origin; DF sets absolute. Coordinates may be
// decimals: each point is rounded to the plotter grid (halves to even) once, from the exact sum.
// Separators are commas and white space, and a sign starts the next number by itself.
//
// A label (LB, and BL, WD) runs up to the label terminator, ETX (0x03) unless DT chose another:
// a ";" inside it is text. Everything else that is not a pen move passes through in place, each
// command ended where a cutter ends it: at ";" or where the next command's two letters begin
// (pen moves and arcs, whose numbers the sender reads, run to ";"). What a cutter would read its
// own way (bytes that start no command, a DT or SM choice cutters differ on, an escape sequence
// whose parameters are more than numbers or that never ends) is refused. The polygon buffer (PM0 ... PM2, then EP or FP) holds pen moves read like any other: its edge is
// those moves, transformed with the rest.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "platform/Numbers.h"
#include "sender/SenderJob.h"

namespace kerfline::sender {

namespace {

constexpr char kDefaultTerminator = '\x03';
constexpr char kEscape = '\x1b';
// Coordinates beyond this are beyond any drawing, and beyond what a double holds exactly enough
// to place a point.
constexpr double kFarthest = 0x1p63;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A command as the user can find it in the file: its first bytes, a control byte (a NUL would
// end the message where it is shown) as \xNN.
std::string Quoted(std::string_view command) {
  constexpr size_t kShown = 40;
  std::string text(1, '"');
  for (char c : command.substr(0, kShown)) {
    if (c == '\r' || c == '\n') continue;
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      text += "\\x";
      text.push_back("0123456789abcdef"[byte >> 4]);
      text.push_back("0123456789abcdef"[byte & 15]);
    } else {
      text.push_back(c);
    }
  }
  if (command.size() > kShown) text.append("...");
  text.push_back('"');
  return text;
}

// Commands that mark the material by themselves and leave the pen where it was (rectangles,
// wedges, ticks), or that change the cutter's own
// coordinates (scale, P1 and P2, turn, window): passed through, out of the transforms' reach.
bool IsUntransformed(std::string_view head) {
  static constexpr std::string_view kHeads[] = {"EA", "ER", "EW", "RA", "RR", "WG", "XT",
                                                "YT", "SC", "IP", "IR", "RO", "IW", "SM"};
  return std::find(std::begin(kHeads), std::end(kHeads), head) != std::end(kHeads);
}

// Commands that move the pen along a path of their own which the sender does not read (encoded
// polylines, three-point arcs, curves, character cells): refused, since every move after them
// would start where the sender cannot say.
bool MovesUnread(std::string_view head) {
  static constexpr std::string_view kHeads[] = {"PE", "AT", "RT", "BZ", "BR", "CP", "UC"};
  return std::find(std::begin(kHeads), std::end(kHeads), head) != std::end(kHeads);
}

// A device-control sequence (ESC . letter, with parameters up to ":" for the letters that take
// them) or a printer's language switch (ESC % digits letter, ESC E) stands outside the commands: a
// ";" among its parameters is its own.
bool IsLetterAfterO(char c) {
  return std::string_view("ACDEFGHILOPSTW").find(c) != std::string_view::npos;
}

// Where an escape sequence ends, npos when the text ends first, or nullopt when its parameters
// hold more than numbers and ";": a cutter ends such a sequence its own way, at the first byte it
// does not take or at the next ":" however far on, commands and labels and all.
std::optional<size_t> EscapeEnd(std::string_view text, size_t at) {
  if (at + 1 >= text.size()) return std::string_view::npos;
  const char kind = text[at + 1];
  if (kind == 'E') return at + 2;
  if (kind == '%') {
    size_t end = at + 2;
    while (end < text.size() && (IsDigit(text[end]) || text[end] == '-')) ++end;
    return end < text.size() ? end + 1 : std::string_view::npos;
  }
  if (kind != '.' || at + 2 >= text.size()) return at + 1;  // an ESC on its own
  const std::string_view withParameters = "@HIMNST";
  if (withParameters.find(text[at + 2]) == std::string_view::npos) return at + 3;
  for (size_t end = at + 3; end < text.size(); ++end) {
    if (text[end] == ':') return end + 1;
    if (!IsDigit(text[end]) && text[end] != ';') return std::nullopt;
  }
  return std::string_view::npos;
}

// The output commands, which take no parameters and only ask the cutter for an answer.
bool IsOutputCommand(std::string_view text) {
  return text.size() == 2 && Upper(text[0]) == 'O' && IsLetterAfterO(Upper(text[1]));
}

bool IsUpperMnemonic(std::string_view two) {
  return two.size() == 2 && two[0] >= 'A' && two[0] <= 'Z' && two[1] >= 'A' && two[1] <= 'Z';
}

// The commands whose numbers the sender reads and writes anew: their parameters run to ";", and
// anything in them that is no number is refused.
bool IsReadMove(std::string_view head) {
  static constexpr std::string_view kHeads[] = {"PU", "PD", "PA", "PR", "AA", "AR", "CI"};
  return std::find(std::begin(kHeads), std::end(kHeads), head) != std::end(kHeads);
}

// Where the parameters of a command the sender passes on end, as a cutter ends them: at ";", at
// the next command's first letter (a quoted string's letters aside) or at an escape sequence.
// npos when the text ends first.
size_t ParametersEnd(std::string_view text, size_t from) {
  bool quoted = false;
  for (size_t at = from; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ';' || c == kEscape || IsLetter(c))) {
      return at;
    }
  }
  return std::string_view::npos;
}

// DT's mode after its terminator: nothing, or 0 or 1 after a comma, white space around. Where it
// ends (at ";" or the next command's letter, or npos when the text ends first), or nullopt for
// anything else, which cutters read each their own way.
std::optional<size_t> TerminatorModeEnd(std::string_view text, size_t from) {
  size_t at = from;
  const auto skipBlanks = [&] {
    while (at < text.size() && IsBlank(text[at])) ++at;
  };
  skipBlanks();
  if (at < text.size() && text[at] == ',') {
    ++at;
    skipBlanks();
    if (at >= text.size()) return std::string_view::npos;
    if (text[at] != '0' && text[at] != '1') return std::nullopt;
    ++at;
    skipBlanks();
  }
  if (at >= text.size()) return std::string_view::npos;
  if (text[at] == ';' || IsLetter(text[at])) return at;
  return std::nullopt;
}

class Reader {
 public:
  Reader(std::vector<JobLine>& lines, std::vector<Element>& drawing)
      : lines_(lines), drawing_(drawing) {}

  void Read(std::string_view text) {
    size_t at = 0;
    while (true) {
      while (at < text.size() && (IsBlank(text[at]) || text[at] == ';')) ++at;
      if (at >= text.size()) return;
      if (text[at] == kEscape) {
        const std::optional<size_t> end = EscapeEnd(text, at);
        if (!end || *end == std::string_view::npos) {
          // One cut short at the end of the file is never used; the caller refuses such a file.
          if (end && text.find(';', at) == std::string_view::npos) return;
          throw DrawingProblem("an escape sequence that cutters end each their own way: " +
                               Quoted(text.substr(at)));
        }
        Pass(Element::Command(std::string(text.substr(at, *end - at))));
        at = *end;
        continue;
      }
      // The two letters of the command, CR and LF dropped between them as anywhere.
      std::string head;
      size_t after = at;
      while (after < text.size() && head.size() < 2 && text[after] != ';') {
        if (text[after] != '\r' && text[after] != '\n') head.push_back(text[after]);
        ++after;
      }
      std::string upper;
      for (char c : head) upper.push_back(Upper(c));
      if (head.size() < 2 || !IsLetter(head[0]) || !IsLetter(head[1])) {
        // A last command cut short is never used; the caller refuses such a file.
        if (text.find(';', at) == std::string_view::npos) return;
        throw DrawingProblem("bytes that are no command, where a cutter reads them its own way: " +
                             Quoted(text.substr(at)));
      }
      if (upper == "LB" || upper == "BL" || upper == "WD") {
        const size_t end = text.find(terminator_, after);
        if (end == std::string_view::npos) {
          // A last command cut short is never used; the caller refuses such a file.
          if (text.find(';', after) == std::string_view::npos) return;
          throw DrawingProblem("a label without its terminator: " + Quoted(text.substr(at)));
        }
        Label(upper, std::string(text.substr(at, end + 1 - at)));
        at = end + 1;
        continue;
      }
      if (upper == "DT" && after < text.size() && text[after] != ';') {
        // The character after DT is the new terminator, even a letter; its mode may follow. A
        // terminator no cutter takes (NUL, ESC), a line break (which cutters that drop line
        // breaks read as DT alone) or a mode that is neither 0 nor 1 would leave the labels after
        // it read differently from cutter to cutter.
        const char terminator = text[after];
        const std::optional<size_t> end = TerminatorModeEnd(text, after + 1);
        if (end == std::string_view::npos) return;
        if (!end || terminator == '\0' || terminator == '\r' || terminator == '\n' ||
            terminator == kEscape) {
          throw DrawingProblem("a label terminator that cutters read each their own way: " +
                               Quoted(text.substr(at)));
        }
        terminator_ = terminator;
        Pass(Element::Command(std::string(text.substr(at, *end - at))));
        at = *end;
        continue;
      }
      if (upper == "SM" && after < text.size() && text[after] != ';') {
        // The character after SM is the symbol drawn at each point, even a letter; one that is
        // no printing character cutters read each their own way.
        if (after + 1 >= text.size()) return;
        const char symbol = text[after];
        const char next = text[after + 1];
        if (symbol <= ' ' || symbol > '~' || (next != ';' && !IsLetter(next))) {
          throw DrawingProblem("a symbol mode whose symbol cutters read each their own way: " +
                               Quoted(text.substr(at)));
        }
        Command(upper, std::string(text.substr(at, after + 1 - at)));
        at = next == ';' ? after + 2 : after + 1;
        continue;
      }
      if (IsUpperMnemonic(head) && after + 1 < text.size() &&
          IsUpperMnemonic(text.substr(after, 2))) {
        // A command of no parameters may end where the next one's two letters begin ("PUSP0;").
        Command(upper, head);
        at = after;
        continue;
      }
      // A command the sender passes on ends where a cutter ends it, so that one hidden in its
      // parameters ("SP1PU0,0;") is read as the cutter will read it.
      const bool passed = !IsReadMove(upper);
      const size_t end = passed ? ParametersEnd(text, after) : text.find(';', after);
      if (end == std::string_view::npos && passed && text.find(';', after) != end) {
        throw DrawingProblem("a quoted string without its end: " + Quoted(text.substr(at)));
      }
      if (end == std::string_view::npos) {
        // A last command without its ";" is never used, unless it is whole by itself.
        std::string_view rest = text.substr(at);
        while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
        if (IsOutputCommand(rest)) Pass(Element::Command(std::string(rest)));
        return;
      }
      std::string command;
      command.reserve(end - at);
      for (char c : text.substr(at, end - at)) {
        if (c != '\r' && c != '\n') command.push_back(c);
      }
      at = text[end] == ';' ? end + 1 : end;  // a letter or an escape starts the next command
      Command(upper, std::move(command));
    }
  }

 private:
  void Command(const std::string& head, std::string command) {
    if (auto line = ParseJobLine(command + ';')) {
      lines_.push_back(std::move(*line));
      return;
    }
    const std::string_view list = std::string_view(command).substr(head.size());
    if (head == "PU" || head == "PD" || head == "PA" || head == "PR") {
      if (head == "PU") SetPen(false);
      if (head == "PD") SetPen(true);
      if (head == "PA") relative_ = false;
      if (head == "PR") relative_ = true;
      const std::vector<double> values = Numbers(command, list);
      if (values.size() % 2 != 0) {
        throw DrawingProblem("a pen move with an odd count of coordinates: " + Quoted(command));
      }
      for (size_t i = 0; i < values.size(); i += 2) MoveTo(command, values[i], values[i + 1]);
      return;
    }
    if (head == "AA" || head == "AR") {
      const std::vector<double> values = Numbers(command, list);
      if (values.size() != 3 && values.size() != 4) {
        throw DrawingProblem("an arc needs a centre and an angle: " + Quoted(command));
      }
      const Point from = Here(command);
      Point centre{values[0], values[1]};
      if (head == "AR") centre = {at_->x + centre.x, at_->y + centre.y};
      Arc(std::move(command), from, centre, values[2]);
      return;
    }
    if (head == "CI") {
      const std::vector<double> values = Numbers(command, list);
      if (values.size() != 1 && values.size() != 2) {
        throw DrawingProblem("a circle needs a radius: " + Quoted(command));
      }
      const Point centre = Here(command);
      Element circle;
      circle.kind = Element::Kind::kArc;
      circle.command = std::move(command);
      circle.circle = true;
      circle.down = true;
      circle.sweep = 360;
      // A negative radius starts the circle at 180 degrees: the same place as x - |r|.
      const Point start = Grid({at_->x + values[0], at_->y});
      circle.points = {start, centre, start};
      CloseStroke();
      Add(std::move(circle));
      // The pen is back at the centre, up, then in its state of before: a cut from there starts
      // a stroke of its own.
      joinNext_ = false;
      return;
    }
    if (MovesUnread(head)) {
      throw DrawingProblem("a command whose path the sender does not follow: " + Quoted(command));
    }
    Element element = Element::Command(std::move(command));
    if (head == "IN") {
      SetPen(false);
      relative_ = false;
      terminator_ = kDefaultTerminator;
      at_ = Point{0, 0};
      element.movesPen = true;
    } else if (head == "DF") {
      relative_ = false;
      terminator_ = kDefaultTerminator;
    } else if (head == "DT") {
      terminator_ = kDefaultTerminator;
    } else if (IsUntransformed(head)) {
      element.untransformed = true;
    }
    Pass(std::move(element));
  }

  void Label(const std::string& head, std::string text) {
    Element element = Element::Command(std::move(text));
    if (head == "LB") {
      // The pen ends after the last character, which only the cutter's font knows.
      element.untransformed = true;
      element.movesPen = true;
      at_.reset();
    }
    Pass(std::move(element));
  }

  // A command in its place: a stroke it stands inside goes on after it with the pen down.
  void Pass(Element element) {
    if (strokeOpen_) {
      strokeOpen_ = false;
      joinNext_ = true;
    }
    if (element.movesPen) joinNext_ = false;
    Add(std::move(element));
  }

  // The stroke before a new element is whole: its points keep no room to grow, which a large
  // drawing of short strokes would otherwise hold a quarter more of.
  void Add(Element element) {
    if (!drawing_.empty() && drawing_.back().kind == Element::Kind::kStroke) {
      drawing_.back().points.shrink_to_fit();
      drawing_.back().exact.shrink_to_fit();
    }
    drawing_.push_back(std::move(element));
  }

  void SetPen(bool down) {
    if (!down) CloseStroke();
    down_ = down;
  }

  void CloseStroke() {
    strokeOpen_ = false;
    joinNext_ = false;
  }

  // Where the pen stands, which a relative move or an arc needs.
  Point Here(const std::string& command) {
    if (!at_) {
      throw DrawingProblem("a move from where a label left the pen, which only the cutter knows: " +
                           Quoted(command));
    }
    return Grid(*at_);
  }

  static Point Grid(Point p) { return {RoundHalfEven(p.x), RoundHalfEven(p.y)}; }

  void MoveTo(const std::string& command, double x, double y) {
    const std::optional<Point> exactFrom = at_;
    const std::optional<Point> from = at_ ? std::optional<Point>(Grid(*at_)) : std::nullopt;
    if (relative_) {
      Here(command);
      at_ = Point{at_->x + x, at_->y + y};
    } else {
      at_ = Point{x, y};
    }
    if (std::abs(at_->x) >= kFarthest || std::abs(at_->y) >= kFarthest) {
      throw DrawingProblem("a pen move with a coordinate beyond any drawing: " + Quoted(command));
    }
    const Point to = Grid(*at_);
    if (!down_) {
      CloseStroke();
      Add(Element::Travel(to));
      return;
    }
    if (!strokeOpen_) {
      if (!from) {
        throw DrawingProblem(
            "a cut from where a label left the pen, which only the cutter knows: " +
            Quoted(command));
      }
      Element stroke = Element::Stroke({*from});
      if (!(*exactFrom == *from)) stroke.exact = {*exactFrom};
      stroke.joined = joinNext_;
      joinNext_ = false;
      Add(std::move(stroke));
      strokeOpen_ = true;
    }
    Element& stroke = drawing_.back();
    stroke.points.push_back(to);
    // Points off the grid are kept as drawn too, for the knife offset to aim at.
    if (stroke.exact.empty() && !(*at_ == to)) {
      stroke.exact.assign(stroke.points.begin(), stroke.points.end() - 1);
    }
    if (!stroke.exact.empty()) stroke.exact.push_back(*at_);
  }

  void Arc(std::string command, Point from, Point centre, double degrees) {
    Element arc;
    arc.kind = Element::Kind::kArc;
    arc.command = std::move(command);
    arc.down = down_;
    arc.sweep = degrees;
    const double turn = degrees * std::acos(-1.0) / 180;
    const double dx = from.x - centre.x, dy = from.y - centre.y;
    const Point end{centre.x + dx * std::cos(turn) - dy * std::sin(turn),
                    centre.y + dx * std::sin(turn) + dy * std::cos(turn)};
    arc.points = {from, Grid(centre), Grid(end)};
    if (strokeOpen_) {
      strokeOpen_ = false;
      arc.joined = true;
    } else {
      arc.joined = joinNext_;
    }
    joinNext_ = down_;
    at_ = end;
    Add(std::move(arc));
  }

  // The numbers of a parameter list: an optional sign, digits with at most one point among or
  // before them; commas and white space between them, or nothing before a sign.
  static std::vector<double> Numbers(const std::string& command, std::string_view list) {
    std::vector<double> values;
    size_t i = 0;
    while (true) {
      while (i < list.size() && (list[i] == ',' || IsBlank(list[i]))) ++i;
      if (i == list.size()) return values;
      const size_t start = i;
      bool minus = false;
      if (list[i] == '+' || list[i] == '-') minus = list[i++] == '-';
      const size_t digits = i;
      bool point = false, anyDigit = false;
      while (i < list.size() && (IsDigit(list[i]) || (list[i] == '.' && !point))) {
        if (list[i] == '.') point = true;
        anyDigit = anyDigit || IsDigit(list[i]);
        ++i;
      }
      const bool ends = i == list.size() || list[i] == ',' || IsBlank(list[i]) || list[i] == '+' ||
                        list[i] == '-';
      if (!anyDigit || !ends) {
        throw DrawingProblem("a command whose parameters are not numbers: " + Quoted(command) +
                             " (at \"" + std::string(list.substr(start, 8)) + "\")");
      }
      double value = 0;
      const auto [end, error] = std::from_chars(list.data() + digits, list.data() + i, value);
      if (error != std::errc() || end != list.data() + i || value >= kFarthest) {
        throw DrawingProblem("a pen move with a coordinate beyond any drawing: " + Quoted(command));
      }
      values.push_back(minus ? -value : value);
    }
  }

  std::vector<JobLine>& lines_;
  std::vector<Element>& drawing_;
  bool down_ = false;
  bool relative_ = false;
  char terminator_ = kDefaultTerminator;
  // Where the pen stands, exact (decimals and relative sums kept); none after a label.
  std::optional<Point> at_ = Point{0, 0};
  bool strokeOpen_ = false;
  bool joinNext_ = false;  // the next stroke goes on with the pen down from a command or an arc
};

}  // namespace

bool IsWholeWithoutSemicolon(std::string_view tail) {
  size_t at = 0;
  while (at < tail.size() && IsBlank(tail[at])) ++at;
  if (at == tail.size()) return false;
  if (tail[at] == kEscape) {
    const std::optional<size_t> end = EscapeEnd(tail, at);
    if (!end || *end == std::string_view::npos) return false;
    return std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(*end), tail.end(), IsBlank) ||
           IsWholeWithoutSemicolon(tail.substr(*end));
  }
  std::string_view rest = tail.substr(at);
  while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
  return IsOutputCommand(rest);
}

void ReadDrawing(std::string_view text, std::vector<JobLine>& lines,
                 std::vector<Element>& drawing) {
  Reader(lines, drawing).Read(text);
}

}  // namespace kerfline::sender
