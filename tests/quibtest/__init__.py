"""Helpers shared by the process and terminal suites under tests/ and by bench/.

    quibtest.layout      where each field lies in a challenge file and in qbst.exe
    quibtest.campaign    the default campaign, byte for byte, from its tables
    quibtest.folder      FolderCase: a fresh folder per test, its files, the programs run in it
    quibtest.system      the system the programs run on (POSIX or Windows under Wine), what differs
    quibtest.terminal    Terminal: a program in a private tmux server at 80x25
    quibtest.pseudo_terminal  a program on a bare pseudo-terminal, for tests that close it
    quibtest.suite       a suite's entry point that runs it in shards (quib_add_suite)
    quibtest.key_scripts the keys the editor suites type, and whole walks over every screen
    quibtest.page        Browser, Page: the web page in Chromium, Firefox or WebKit (QUIB_BROWSER),
                         with Terminal's key-script API; what each engine's driver can do
    quibtest.web_case    a test case for the web page beside the terminal editor
    quibtest.png         PNG images read with the standard library, for screenshots

Suites in tests/ import the package directly (their folder is on sys.path when they run); a
suite or tool elsewhere puts tests/ first on sys.path, relative to its own file.
"""
