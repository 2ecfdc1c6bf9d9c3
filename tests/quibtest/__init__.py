"""Helpers shared by the process and terminal suites under tests/ and by bench/.

    quibtest.layout    where each field lies in a challenge file and in qbst.exe
    quibtest.campaign  the default campaign, byte for byte, from its tables
    quibtest.folder    FolderCase: a fresh folder per test, its files, the programs run in it
    quibtest.terminal  Terminal: a program in a private tmux server at 80x25
    quibtest.page      Browser, Page: the browser edition's page with Terminal's key-script API
    quibtest.key_scripts  the keys the editor suites type, and whole walks over every screen

Suites in tests/ import the package directly (their folder is on sys.path when they run); a
suite or tool elsewhere puts tests/ first on sys.path, relative to its own file.
"""
