# CTest labels of the GoogleTest cases, so that the edit-test loop can leave
# out what needs a desktop or takes long (./test.sh --quick runs
# `ctest -LE "window|browser|slow"`):
#   browser  drives chromium (the web edition as a browser shows it)
#   window   starts a real window under Xvfb and drives it with xdotool
#   slow     takes many seconds for another reason (packages, whole-issue runs)
#   unit     everything else
# A case carries the first of browser, window, slow whose list matches it, or
# unit. The lists are gtest filter patterns (SUITE.TEST, * as a wildcard; a
# parameterised case is PREFIX/SUITE.TEST/NAME).
set(ORVANE_BROWSER_TESTS
  DemoSite.EveryPageIsValidHtml
  DemoSite.LatinOneLettersReadRightInTheBrowser
  DemoSite.SearchFindsByTheReadersRulesAndInTheText
  DemoSite.ChromiumShowsTheFrontPageAsTheReaderDrawsIt
  DemoSite.EveryPageRendersUnderAStrictPolicy
  DemoSite.PhonesAndZoomGetTheReadingView
  DemoSite.PrintedArticlesHoldAllTheirWords
  DemoSite.TabFocusIsVisibleAndTheBandFollowsIt
  DemoSite.PageKeysTurnTheReadersPages
  DemoSite.TheCaptionSitsWhereTheReaderDrawsIt
  DemoSite.MaskedFacesAreDrawnInTheirShades
  DemoSite.TextCopiedFromTheMagazineViewKeepsLinesAndWordsApart
  DemoSite.AxeFindsNothingInEitherView
  DemoSite.FirstPaintOnAPhoneProfileIsQuick
  DemoSite.WithoutScriptsThePageIsCentredAndBackLeads
  DemoSite.MusicLinksPlayTheirTuneRenderedToOggVorbis
  Utf8Site.*
  SmallIssue.PagePathsCannotCarryAScheme
  SmallIssue.FaceFileNamesNeverReachTheStyleSheet)
set(ORVANE_WINDOW_TESTS
  *Window.* *Window/*
  Preview.*
  ReaderFolders.*
  ReaderProtocol.*
  InstalledEntry.*
  Clipboard.* ClipboardWhereCIsBound.*
  WindowTitle.*
  Utf8Demo.OpensInTheReadersWindow
  Utf8DemoSearch.*
  Latin1Issue.NeverMapsTheUtf8TextLibraries Utf8Issue.MapsThemAndShowsItsPage)
set(ORVANE_SLOW_TESTS
  DebPackage.*
  ExtractionMemory.LargeCompressedEntryIsStreamed
  PictureBound.EveryLoaderRefusesMoreThanTheBoundBeforeDecoding
  PixLoad.ThePictureBombIsRefusedWithBoundedMemory
  Utf8Demo.TheWebEditionHoldsTheArticlesCharacters
  MagtoolPix.TheDemoPicturesMatchThePeers
  Latin1Demo.EveryPageIsDrawnAsBefore)

# Registers the cases of a test program with their labels; further arguments
# are test properties for every case. The names are the gtest names alone (no
# printed parameter values), the same in every build.
function(orvane_discover_tests target)
  list(JOIN ORVANE_BROWSER_TESTS ":" browser)
  list(JOIN ORVANE_WINDOW_TESTS ":" window)
  list(JOIN ORVANE_SLOW_TESTS ":" slow)
  set(common WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  # A stop of a reader under test is read from its output, not from a dialog.
  set(more ENVIRONMENT ORVANE_STOP_DIALOG=0 ${ARGN})
  gtest_discover_tests(${target} ${common} TEST_FILTER "${browser}" PROPERTIES LABELS browser ${more})
  gtest_discover_tests(${target} ${common} TEST_FILTER "${window}-${browser}" PROPERTIES LABELS window ${more})
  gtest_discover_tests(${target} ${common} TEST_FILTER "${slow}-${browser}:${window}" PROPERTIES LABELS slow ${more})
  gtest_discover_tests(${target} ${common} TEST_FILTER "-${browser}:${window}:${slow}" PROPERTIES LABELS unit ${more})
endfunction()
