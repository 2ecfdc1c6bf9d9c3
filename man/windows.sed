# The manual pages as the Windows zip renders them (tools/dist, before mandoc): the names of
# what a Windows user has in place of the Linux ones. tests/zip_docs_test.py checks that none
# of the Linux names is left in the HTML pages.
#
# quibchl(1): the JSON form's description is campaign-json.txt beside the programs.
s/^\.IR campaign\\-json\.md ,$/.IR campaign\\-json.txt ,/
/^installed with the programs (in$/,/^of the source)\.$/c\
in the zip beside the programs.
# quibpatch(1): a file of its own, made with Command Prompt's commands.
s/"cp qbst\.exe qbst\.exe\.new" ", then " "mv qbst\.exe\.new qbst\.exe"/"copy qbst.exe qbst.exe.new" ", then " "move \/y qbst.exe.new qbst.exe"/
