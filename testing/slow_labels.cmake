# Labels the tests that take seconds each, after gtest_discover_tests has
# named them.
set_tests_properties(
  NumberFieldReferenceTest.EveryCounterValue
  NumberFieldReferenceTest.EveryMegabyteValue
  BulletinPathTest.FifoSwappedForALinkWhileItIsOpenedIsNotFollowed
  BulletinPathTest.TrustedLinkSwappedForAnotherUsersLinkIsNotFollowed
  PROPERTIES LABELS slow)
