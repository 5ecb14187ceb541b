#!/usr/bin/env python3
"""The manual page and the tool's --help cannot drift apart.

check-manpage.py TOOL PAGE

Runs TOOL --help, each command's --help and each subcommand's, and holds the page to them:
the page has a section under COMMANDS for exactly the commands and subcommands the tool
lists, each naming every option that the help names and no other, the global options and
the exit statuses are the help's, and the page lints clean with groff (and mandoc, man when
installed). Prints one line per fault and a summary; exits 1 on any fault.
"""
import re
import shutil
import subprocess
import sys

REQUIRED_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "EXIT STATUS",
                     "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"]
USAGE_PREFIX = "usage: pyxcfl [--root DIR] "
# An option as the page writes it, \-\-name, or as the help does, --name.
PAGE_OPTION = re.compile(r"\\-\\-([a-z0-9]+(?:\\-[a-z0-9]+)*)")
HELP_OPTION = re.compile(r"(?<![\w-])(--[a-z0-9]+(?:-[a-z0-9]+)*|-[a-z])(?![\w-])")

faults = []


def fault(text):
    faults.append(text)
    print("FAIL " + text)


def run(tool, *args):
    result = subprocess.run([tool, *args], capture_output=True, text=True, timeout=30)
    return result.returncode, result.stdout, result.stderr


# ---- The tool's side ------------------------------------------------------------------------

def block(text, heading):
    """The entry lines under 'heading:' up to the next blank line."""
    lines = text.splitlines()
    if heading + ":" not in lines:
        return []
    entries = []
    for line in lines[lines.index(heading + ":") + 1:]:
        if not line.strip():
            break
        entries.append(line)
    return entries


def entry_names(text, heading):
    """The first word of each entry of a block (its name), skipping continuation lines."""
    return [line.split()[0] for line in block(text, heading)
            if line.startswith("  ") and not line.startswith("   ")]


def help_options(text):
    """The option flags of the options block: '-h, --help' gives both."""
    flags = []
    for line in block(text, "options"):
        if line.startswith("  -"):
            spelling = re.split(r"\s{2,}", line.strip())[0]
            flags += HELP_OPTION.findall(spelling)
    return flags


def exit_codes(text):
    return [line.split()[0] for line in block(text, "exit status")]


def help_of(tool, words):
    """The help of a command path, checked for its form; None when the tool refuses it."""
    status, out, err = run(tool, *words, "--help")
    name = " ".join(words)
    if status != 0 or err or not out:
        fault(f"'pyxcfl {name} --help': exit {status}, stderr '{err.strip()}'")
        return None
    if run(tool, *words, "-h")[1] != out:
        fault(f"'pyxcfl {name} -h' differs from --help")
    usage = out.splitlines()[0]
    if usage != USAGE_PREFIX + name and not usage.startswith(USAGE_PREFIX + name + " "):
        fault(f"'pyxcfl {name} --help' begins with '{usage}'")
    documented = set(help_options(out))
    for flag in HELP_OPTION.findall(usage[len(USAGE_PREFIX):]):
        if flag not in documented:
            fault(f"'pyxcfl {name} --help': usage names {flag}, options do not")
    if not exit_codes(out):
        fault(f"'pyxcfl {name} --help' names no exit status")
    return out


def tool_paths(tool):
    """Each command path ('ipc key', 'version') with the options its help names."""
    paths = {}
    status, top, err = run(tool, "--help")
    if status != 0 or err:
        fault(f"'pyxcfl --help': exit {status}, stderr '{err.strip()}'")
        return top, paths
    for command in entry_names(top, "commands"):
        text = help_of(tool, [command])
        if text is None:
            continue
        subcommands = entry_names(text, "subcommands")
        if not subcommands:
            paths[command] = help_options(text)
            continue
        # A command of subcommands refuses to run without one, on stderr.
        status, out, err = run(tool, command)
        if status != 2 or out or not err:
            fault(f"'pyxcfl {command}': exit {status} (wanted 2, its usage on stderr only)")
        for subcommand in subcommands:
            sub_text = help_of(tool, [command, subcommand])
            if sub_text is not None:
                paths[command + " " + subcommand] = help_options(sub_text)
    return top, paths


# ---- The page's side ------------------------------------------------------------------------

def plain(troff):
    text = re.sub(r"\\f[BIRP]|\\f\(..|\\&", "", troff).replace("\\-", "-").replace('"', "")
    return text.strip()


def split_sections(page, macro):
    """(heading, body) pairs of the page's .SH or .SS parts, in order."""
    parts, heading, body = [], None, []
    for line in page.splitlines():
        if line.startswith(macro + " "):
            if heading is not None:
                parts.append((heading, "\n".join(body)))
            heading, body = line[len(macro) + 1:], []
        elif heading is not None:
            if macro == ".SS" and line.startswith(".SH "):
                break
            body.append(line)
    if heading is not None:
        parts.append((heading, "\n".join(body)))
    return parts


def page_paths(commands_body):
    """Each subsection's command path (its leading lower-case words) with its text."""
    paths = {}
    for heading, body in split_sections(commands_body, ".SS"):
        words = []
        for word in plain(heading).split():
            if not re.fullmatch(r"[a-z][a-z0-9]*", word):
                break
            words.append(word)
        path = " ".join(words)
        if path in paths:
            fault(f"page: two sections for '{path}'")
        paths[path] = heading + "\n" + body
    return paths


def page_flags(text):
    return {"--" + name.replace("\\-", "-") for name in PAGE_OPTION.findall(text)}


# ---- Lint -----------------------------------------------------------------------------------

def lint(page_file):
    tools = ["groff"]
    result = subprocess.run(["groff", "-man", "-ww", "-z", page_file], capture_output=True,
                            text=True, timeout=60)
    if result.returncode != 0 or result.stderr:
        fault(f"groff -man -ww -z: exit {result.returncode}: {result.stderr.strip()}")
    if shutil.which("mandoc"):
        tools.append("mandoc")
        result = subprocess.run(["mandoc", "-Tlint", "-W", "warning", page_file],
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0 or result.stdout or result.stderr:
            fault(f"mandoc -Tlint: exit {result.returncode}: {(result.stdout + result.stderr).strip()}")
    else:
        print("note: mandoc is not installed; the page is linted by groff only")
    if shutil.which("man"):
        tools.append("man")
        result = subprocess.run(["man", "--warnings", "-l", page_file], capture_output=True,
                                text=True, timeout=60, env={"MANPAGER": "cat", "PATH": "/usr/bin:/bin",
                                                            "MANWIDTH": "80", "LC_ALL": "C.UTF-8"})
        if result.returncode != 0 or result.stderr or "pyxcfl" not in result.stdout:
            fault(f"man -l: exit {result.returncode}: {result.stderr.strip()}")
    return tools


def main():
    tool, page_file = sys.argv[1], sys.argv[2]
    with open(page_file, encoding="utf-8") as f:
        page = f.read()
    sections = dict(split_sections(page, ".SH"))
    sections = {plain(heading): body for heading, body in sections.items()}
    for name in REQUIRED_SECTIONS:
        if name not in sections:
            fault(f"page: no section {name}")

    top, tool_side = tool_paths(tool)
    page_side = page_paths(sections.get("COMMANDS", ""))
    for path in sorted(set(tool_side) - set(page_side)):
        fault(f"page: no section for 'pyxcfl {path}'")
    for path in sorted(set(page_side) - set(tool_side)):
        fault(f"page: section '{path}' is no command of the tool")
    options = 0
    for path in sorted(set(tool_side) & set(page_side)):
        in_page = page_flags(page_side[path])
        for flag in tool_side[path]:
            options += 1
            if flag not in in_page:
                fault(f"page: section '{path}' lacks {flag}")
        for flag in sorted(in_page - set(tool_side[path])):
            fault(f"page: section '{path}' names {flag}, which its --help does not")

    global_flags = help_options(top)
    in_options = page_flags(sections.get("OPTIONS", "")) | {
        "-" + letter for letter in re.findall(r"\\-([a-z])\b", sections.get("OPTIONS", ""))}
    for flag in global_flags:
        options += 1
        if flag not in in_options:
            fault(f"page: OPTIONS lacks {flag}")
    page_codes = re.findall(r"^\.B (\d+)$", sections.get("EXIT STATUS", ""), re.M)
    if exit_codes(top) != page_codes:
        fault(f"page: EXIT STATUS lists {page_codes}, the tool's help {exit_codes(top)}")

    linters = lint(page_file)
    print(f"manpage: {len(tool_side)} commands and subcommands, {options} options, "
          f"{len(page_codes)} exit statuses checked against the page; linted by "
          f"{', '.join(linters)}; {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
