# Labels the tests that take seconds each (the exhaustive number checks,
# the races and the signals held by strace), after gtest_discover_tests has
# named them.
set_tests_properties(
  NumberFieldReferenceTest.EveryCounterValue
  NumberFieldReferenceTest.EveryMegabyteValue
  BulletinPathTest.SignalsDuringTheWriteLeaveNoTemporaryFile
  BulletinPathTest.StaleTemporaryFilesAreRemovedOthersKept
  BulletinPathTest.FifoSwappedForALinkWhileItIsOpenedIsNotFollowed
  BulletinPathTest.TrustedLinkSwappedForAnotherUsersLinkIsNotFollowed
  ViewOutputTest.SwappedTemporaryNameDoesNotSteerTheWrite
  PROPERTIES LABELS slow)
