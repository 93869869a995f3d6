// options: one pass over the arguments, then the checks of what goes with what.
#include "answers/options.h"

#include <charconv>
#include <map>

#include "answers/answers_file.h"
#include "answers/cp437_text.h"
#include "quizzel_version.h"

namespace answers {

namespace {

// Turns the arguments into an Options, or into a message saying what is wrong with them.
// parse_options resets the Options and hands them to a Parser, whose run() looks for help and
// version first, then reads the command, then sorts the other arguments into options and
// positionals. The methods report trouble through error_, which ends the loop in run(). What the
// positionals mean is settled in check(), once the command and --name are known. After an error
// the Options may be partly filled.
constexpr long MAX_NUMBER = 1'000'000'000;

const std::map<std::string, Command>& commands()
{
    // Built at the first call and kept, so that find() and end() in run(), which fetch the table
    // separately, work on the same map.
    static const std::map<std::string, Command> table = {
        {"list", Command::LIST},     {"show", Command::SHOW},       {"new", Command::NEW},
        {"export", Command::EXPORT}, {"summary", Command::SUMMARY}, {"help", Command::HELP},
    };
    return table;
}

bool positive_number(const std::string& text, long& value)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12x", "+5" and "" fail, "-5" and "0" fail the range, and a
    // number too big for a long comes back as an error. value may still hold a rejected number.
    return error == std::errc() && end == text.data() + text.size() && value >= 1 && value <= MAX_NUMBER;
}

class Parser {
public:
    Parser(const std::vector<std::string>& args, Options& o) : args_(args), o_(o) {}

    std::string run()
    {
        if (args_.empty()) return "a command is missing";
        // Help wins over version in either order, and both win over mistakes elsewhere on the
        // line, since nothing has been checked yet.
        for (const std::string& arg : args_) {
            if (arg == "--") break;
            if (package::asks_for_help(arg)) o_.command = Command::HELP;
            else if (package::asks_for_version(arg) && o_.command != Command::HELP) o_.command = Command::VERSION;
        }
        if (o_.command != Command::NONE) return {};
        auto command = commands().find(args_[0]);
        if (command == commands().end()) return "unknown command " + args_[0];
        o_.command = command->second;
        // at_ is a member because value_of() moves it past a value that stands in the next
        // argument.
        for (at_ = 1; at_ < args_.size() && error_.empty(); ++at_) take(args_[at_]);
        if (!error_.empty()) return error_;
        return check();
    }

private:
    void take(const std::string& arg)
    {
        if (arg == "--" && !options_ended_) {
            options_ended_ = true;
            return;
        }
        // A lone "-" is a positional, and so is whatever follows the first "--", a second "--"
        // included.
        if (options_ended_ || arg.size() < 2 || arg[0] != '-') {
            positionals_.push_back(arg);
            return;
        }
        std::string name = arg, value;
        bool has_value = false;
        std::size_t equals = arg.find('=');
        // Only the first '=' divides, so "--name=a=b" has the value "a=b". Arguments with a single
        // '-' are not divided.
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            has_value = true;
        }
        option(name, value, has_value);
    }

    // The value of an option that takes one: after '=' or the next argument.
    bool value_of(const std::string& name, std::string& value, bool has_value)
    {
        if (has_value) return true;
        if (at_ + 1 >= args_.size()) {
            error_ = name + " needs a value";
            return false;
        }
        // The next argument is taken as it stands, even when it begins with '-', so `--html -`
        // works.
        value = args_[++at_];
        return true;
    }

    void option(const std::string& name, std::string value, bool has_value)
    {
        auto flag = [&](bool& target) {
            if (has_value) error_ = name + " takes no value";
            target = true;
        };
        bool csv = false, json = false;
        if (name == "--peek") flag(o_.peek);
        else if (name == "--raw") flag(o_.raw);
        else if (name == "--csv") flag(csv);
        else if (name == "--json") flag(json);
        else if (name == "--board" || name == "--bookmark" || name == "--html" || name == "--name" ||
                 name == "--since" || name == "--until" || name == "--top" || name == "--threads") {
            if (value_of(name, value, has_value)) valued(name, value);
        } else {
            error_ = "unknown option " + name;
        }
        // Done after the chain above, so that one place sees a clash of formats whichever came
        // first.
        if (csv || json) set_format(csv ? Format::CSV : Format::JSON);
    }

    void set_format(Format f)
    {
        // The same format given twice passes.
        if (o_.format != Format::NONE && o_.format != f) error_ = "--csv or --json, not both";
        o_.format = f;
    }

    void valued(const std::string& name, const std::string& value)
    {
        if (name == "--board") o_.board = value;
        else if (name == "--bookmark") o_.bookmark = value;
        else if (name == "--html") o_.html = value;
        else if (name == "--name") take_name(value);
        else if (name == "--since" || name == "--until") take_date(name, value);
        else if (name == "--threads") take_threads(value);
        else take_top(value);
        // Catches "--board=" and an empty next argument, but keeps the message a take_ method has
        // already set.
        if (value.empty() && error_.empty()) error_ = name + " needs a value";
    }

    void take_name(const std::string& value)
    {
        o_.has_name = true;
        if (!from_utf8(value, o_.name)) error_ = "--name " + value + ": not a name the door can have written (CP437)";
    }

    void take_date(const std::string& name, const std::string& value)
    {
        bool until = name == "--until";
        Stamp s = parse_given_date(value, until);
        if (!s.valid) error_ = name + " " + value + ": not a date (YYYY-MM-DD or mm-dd-yy)";
        (until ? o_.until : o_.since) = s;
    }

    void take_top(const std::string& value)
    {
        long n = 0;
        // Since 0 is refused, a top of 0 can only mean that the option was not given, which
        // check_command_options() relies on. The same holds for threads.
        if (!positive_number(value, n)) error_ = "--top " + value + ": not a number from 1 up";
        o_.top = static_cast<std::size_t>(n);
    }

    void take_threads(const std::string& value)
    {
        long n = 0;
        if (!positive_number(value, n) || n > MOST_THREADS)
            error_ = "--threads " + value + ": not a number from 1 to " + std::to_string(MOST_THREADS);
        o_.threads = static_cast<unsigned>(n);
    }

    std::string check();
    std::string check_command_options();

    const std::vector<std::string>& args_;
    Options& o_;
    std::size_t at_ = 1;
    bool options_ended_ = false;
    std::vector<std::string> positionals_;
    std::string error_;
};

std::string Parser::check()
{
    if (o_.command == Command::HELP || o_.command == Command::VERSION) return {};
    std::vector<std::string> rest = positionals_;
    // `show 12 F` is record 12 of the file F. With --name no number is looked for, so in `show
    // --name X 12` the file is 12.
    if (o_.command == Command::SHOW && !o_.has_name) {
        if (rest.empty()) return "show needs a record number or --name";
        if (!positive_number(rest.front(), o_.number)) return "show " + rest.front() + ": not a record number";
        rest.erase(rest.begin());
    }
    if (rest.size() > 1) return "one answers file, not also " + rest[1];
    // From here a file and a board exclude each other, and one of them must be there.
    if (!rest.empty()) o_.file = rest.front();
    if (!o_.file.empty() && !o_.board.empty()) return "an answers file or --board, not both";
    if (o_.file.empty() && o_.board.empty()) return "which answers file? Name it, or give --board DIR";
    return check_command_options();
}

std::string Parser::check_command_options()
{
    Command c = o_.command;
    if (o_.peek && c != Command::NEW) return "--peek goes with new";
    if (!o_.bookmark.empty() && c != Command::NEW) return "--bookmark goes with new";
    if (o_.format != Format::NONE && c != Command::EXPORT) return "--csv and --json go with export";
    if (c == Command::EXPORT && o_.format == Format::NONE) return "export needs --csv or --json";
    // Format::CSV is enough to mean export here, because a format with another command was turned
    // away above.
    if (o_.raw && o_.format != Format::CSV) return "--raw goes with export --csv";
    if ((!o_.html.empty() || o_.top > 0) && c != Command::SUMMARY) return "--html and --top go with summary";
    if (o_.threads > 0 && c != Command::LIST && c != Command::EXPORT) return "--threads goes with list and export";
    if (c == Command::NEW && o_.file == STANDARD_INPUT) return "new needs a file, not standard input";
    return {};
}

}  // namespace

std::string parse_options(const std::vector<std::string>& args, Options& options)
{
    options = Options{};
    return Parser(args, options).run();
}

}  // namespace answers
